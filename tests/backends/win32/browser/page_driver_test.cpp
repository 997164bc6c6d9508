// The Windows page driver: handles that are no browser host refused, a host without a document
// reported as such, the call given to the in-page script as a JSON literal that no text of the
// call can break out of, the script's value read back through the window's eval, and a page
// without eval given a script element through its DOM. The script's DOM work is tested in
// WebEngine (tests/page_driver): the control under Wine shows no page.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "dispatch_stub.h"
#include "platform/gbk_codec.h"
#include "backends/win32/browser_host.h"
#include "backends/win32/embedded_page_driver_script.h"
#include "backends/win32/page_call.h"
#include "backends/win32/win32_page_driver.h"
#include "test_window.h"
#include "text/system_texts.h"

#include <oleauto.h>  // after windows.h

namespace plakaru::platform::win32 {
namespace {

using tests::TestWindow;

NativeHandle HandleOf(HWND window) {
    return reinterpret_cast<NativeHandle>(window);
}

void ExpectNothingAttached(Win32PageDriver& driver) {
    EXPECT_FALSE(driver.SetInputValue("Id==text1", "x"));
    EXPECT_FALSE(driver.ClickImage("btnmake"));
    EXPECT_EQ(driver.GetImageSrc("previewimg"), Text());
}

TEST(Win32PageDriverTest, AHandleThatIsNoBrowserHostIsRefused) {
    TestWindow parent;
    auto gone = BrowserHost::Create(parent.Get(), RECT{0, 0, 100, 100}, [](bool) {});
    ASSERT_NE(gone, nullptr);
    const HWND goneWindow = gone->Window();
    gone.reset();

    Win32PageDriver driver;
    for (const NativeHandle notAHost :
         {NativeHandle{0}, NativeHandle{12345}, HandleOf(parent.Get()), HandleOf(goneWindow)}) {
        SCOPED_TRACE(notAHost);
        const AttachResult result = driver.Attach(notAHost);
        EXPECT_FALSE(result.attached);
        EXPECT_EQ(result.error, Text(texts::kBrowserHandleInvalid));
        ExpectNothingAttached(driver);
    }
}

// Under Wine the control makes no document; on Windows a host that has loaded nothing has none.
TEST(Win32PageDriverTest, AHostWithoutADocumentGivesNoDocumentAndNothingAttached) {
    TestWindow parent;
    auto host = BrowserHost::Create(parent.Get(), RECT{0, 0, 100, 100}, [](bool) {});
    ASSERT_NE(host, nullptr);
    Win32PageDriver driver;
    const AttachResult result = driver.Attach(HandleOf(host->Window()));
    EXPECT_FALSE(result.attached);
    EXPECT_EQ(result.error, Text(texts::kPageDocumentUnavailable));
    ExpectNothingAttached(driver);
}

TEST(Win32PageDriverTest, TheDriverScriptIsEmbedded) {
    const std::string_view script = EmbeddedPageDriverScript();
    // One function expression, applied to the call; comments may come first.
    EXPECT_NE(script.find("(function (call) {"), std::string_view::npos);
    EXPECT_EQ(script.substr(script.find_last_not_of(" \r\n") - 1, 2), "})");
}

// GBK bytes, from what a user types and what a page's locator holds.
struct HostileText {
    const char* name;
    std::string gbk;
};

const HostileText kHostileTexts[] = {
    {"quotes", "say \"hi\" and 'bye'"},
    {"backslashes", "C:\\path\\\" \\\\ \\u0041 \\n"},
    {"script end", "</script><script>alert(1)</script>"},
    {"code after a closing quote", "\"}); alert(1); ({\"a\":\""},
    {"line and paragraph separators", Utf8ToGbk("a\xE2\x80\xA8"
                                                "b\xE2\x80\xA9"
                                                "c")},
    {"control characters", "tab\tnew\nline\r \x01\x1f end"},
    {"GBK Chinese", "\xC9\xFA\xB3\xC9 \xB1\xA3\xB4\xE6"},
    {"GB18030 four-byte character", "\x81\x30\x81\x30 \x95\x32\x82\x36"},
    {"key==value locator", "Id== text1 "},
    {"empty", ""},
};

TEST(Win32PageDriverTest, TheCallIsAnAsciiJsonLiteralThatReadsBackAsTheTextsGiven) {
    for (const auto& row : kHostileTexts) {
        SCOPED_TRACE(row.name);
        const PageCall call{"setInputValue", Text(row.gbk), Text(row.gbk)};
        const std::string data = PageCallData(call);

        // ASCII only: nothing the engine could take for a line end or a quote of another kind.
        for (const char c : data) {
            ASSERT_TRUE(c >= 0x20 && c < 0x7F) << data;
        }
        const nlohmann::json parsed = nlohmann::json::parse(data);  // throws when not one literal
        ASSERT_TRUE(parsed.is_object());
        EXPECT_EQ(parsed.size(), 3u) << data;
        EXPECT_EQ(parsed.at("operation"), "setInputValue");
        EXPECT_EQ(Utf8ToGbk(parsed.at("locator").get<std::string>()), row.gbk);
        EXPECT_EQ(Utf8ToGbk(parsed.at("text").get<std::string>()), row.gbk);

        // Applied to the script as its one argument, closing where the literal closes.
        const std::wstring script = PageCallScript(L"(function (call) {})", call);
        EXPECT_EQ(script, L"((function (call) {}))(" + std::wstring(data.begin(), data.end()) + L")");
    }
}

// The part of a page's DOM that starting a script engine touches, through the dispatch
// interfaces the control gives its objects: the document (createElement, getElementsByTagName),
// a collection (item), and elements (text, appendChild). The fake records what it is asked and
// runs nothing: whether a script element appended to a page without script starts the page's
// engine, and so gives its window an eval, is nowhere documented, so no row here takes it for
// granted. plakaru-check's page without a script element settles it on a real Windows.
class FakeWindow;

class FakeNode final : public tests::DispatchStub {
public:
    enum class Kind { Document, Collection, Element };
    FakeNode(FakeWindow& window, Kind kind, std::wstring tag = {})
        : tag(std::move(tag)), window_(window), kind_(kind) {}

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        *object = id == IID_IUnknown || id == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
        return *object != nullptr ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // lives as long as its window
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                        EXCEPINFO*, UINT*) override;

    std::wstring tag;                 // an element's
    std::wstring text;                // a script element's
    std::vector<FakeNode*> children;  // an element's

private:
    enum Member : DISPID { kCreateElement = 1, kByTagName, kItem, kText, kAppendChild };
    FakeWindow& window_;
    Kind kind_;
};

// A document window as the control gives it, whose eval gives `answer` for any script, or
// fails as a script that throws does. Its eval is the script engine's: the engine's global
// namespace is there only once the engine runs ("E_UNEXPECTED ... the scripting engine has not
// yet been loaded or initialized", IActiveScript::GetScriptDispatch), so a page with no script of
// its own may have none. `evalFromLookup` makes eval appear from that lookup on, whatever made the
// engine start. In the IE11 document mode the program asks for, the window has no execScript: it
// is on the list of what that mode no longer supports.
class FakeWindow final : public tests::DispatchStub {
public:
    static constexpr DISPID kEval = 1234;
    static constexpr DISPID kDocument = 1235;

    FakeWindow() { VariantInit(&answer); }
    ~FakeWindow() { VariantClear(&answer); }
    FakeWindow(const FakeWindow&) = delete;
    FakeWindow& operator=(const FakeWindow&) = delete;

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        *object = id == IID_IUnknown || id == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
        return *object != nullptr ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // lives on the test's stack
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count != 1) return DISP_E_UNKNOWNNAME;
        const std::wstring name(names[0]);
        if (name == L"document") {
            ids[0] = kDocument;
            return S_OK;
        }
        if (name != L"eval") return DISP_E_UNKNOWNNAME;
        ++evalLookups;
        if (evalFromLookup != 0 && evalLookups >= evalFromLookup) hasEval = true;
        if (!hasEval) return DISP_E_UNKNOWNNAME;
        ids[0] = kEval;
        return S_OK;
    }
    // As a script engine's eval: a method called with the script as its one string argument;
    // and the window's document property.
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                        EXCEPINFO* exception, UINT*) override {
        if (member == kDocument && (flags & DISPATCH_PROPERTYGET) != 0 && result != nullptr) {
            result->vt = VT_DISPATCH;
            result->pdispVal = &document;
            return S_OK;
        }
        if ((flags & DISPATCH_METHOD) == 0 || member != kEval) return DISP_E_MEMBERNOTFOUND;
        if (parameters->cArgs != 1 || parameters->cNamedArgs != 0) return DISP_E_BADPARAMCOUNT;
        if (parameters->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        scripts.emplace_back(parameters->rgvarg[0].bstrVal, SysStringLen(parameters->rgvarg[0].bstrVal));
        exceptionRecordGiven = exception != nullptr;
        if (throws) {
            // Without a record the control hands the exception to the page's script-error path.
            if (exception == nullptr) return E_UNEXPECTED;
            exception->bstrSource = SysAllocString(L"JavaScript runtime error");
            exception->bstrDescription = SysAllocString(L"'x' is undefined");
            exception->scode = E_FAIL;
            return DISP_E_EXCEPTION;
        }
        return result != nullptr ? VariantCopy(result, &answer) : S_OK;
    }

    // A script element appended to the head: recorded, never run.
    void Appended(const std::wstring& text) { appended.push_back(text); }

    bool hasEval = true;
    int evalFromLookup = 0;  // 0: eval never appears by itself
    bool throws = false;
    VARIANT answer;
    int evalLookups = 0;
    bool exceptionRecordGiven = false;
    std::vector<std::wstring> scripts;  // given to eval
    std::vector<std::wstring> appended;  // script elements' texts, as they were appended
    FakeNode document{*this, FakeNode::Kind::Document};
    FakeNode head{*this, FakeNode::Kind::Element, L"head"};
    FakeNode heads{*this, FakeNode::Kind::Collection};
    std::vector<std::unique_ptr<FakeNode>> made;  // elements the page was asked to make
};

STDMETHODIMP FakeNode::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (count != 1) return DISP_E_UNKNOWNNAME;
    const std::wstring name(names[0]);
    const struct {
        Kind kind;
        const wchar_t* name;
        Member member;
    } members[] = {{Kind::Document, L"createElement", kCreateElement},
                   {Kind::Document, L"getElementsByTagName", kByTagName},
                   {Kind::Collection, L"item", kItem},
                   {Kind::Element, L"text", kText},
                   {Kind::Element, L"appendChild", kAppendChild}};
    for (const auto& known : members) {
        if (known.kind == kind_ && name == known.name) {
            ids[0] = known.member;
            return S_OK;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP FakeNode::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                              VARIANT* result, EXCEPINFO*, UINT*) {
    const auto object = [result](FakeNode* node) {
        if (result == nullptr) return S_OK;
        result->vt = VT_DISPATCH;
        result->pdispVal = node;
        return S_OK;
    };
    const VARIANT* argument =
        parameters != nullptr && parameters->cArgs == 1 ? &parameters->rgvarg[0] : nullptr;
    if (argument == nullptr) return DISP_E_BADPARAMCOUNT;
    switch (member) {
        case kCreateElement:
            if ((flags & DISPATCH_METHOD) == 0 || argument->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
            window_.made.push_back(std::make_unique<FakeNode>(window_, Kind::Element, argument->bstrVal));
            return object(window_.made.back().get());
        case kByTagName:
            if ((flags & DISPATCH_METHOD) == 0 || argument->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
            return std::wstring(argument->bstrVal) == L"head" ? object(&window_.heads) : E_INVALIDARG;
        case kItem:
            if ((flags & DISPATCH_METHOD) == 0 || argument->vt != VT_I4 || argument->lVal != 0)
                return E_INVALIDARG;
            return object(&window_.head);
        case kText:  // written as a property: its one argument is the named property-put one
            if ((flags & DISPATCH_PROPERTYPUT) == 0 || parameters->cNamedArgs != 1 ||
                parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT || argument->vt != VT_BSTR) {
                return DISP_E_MEMBERNOTFOUND;
            }
            text = argument->bstrVal;
            return S_OK;
        case kAppendChild: {
            if ((flags & DISPATCH_METHOD) == 0 || argument->vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
            auto* child = static_cast<FakeNode*>(argument->pdispVal);
            children.push_back(child);
            if (this == &window_.head && child->tag == L"script") window_.Appended(child->text);
            return object(child);
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

struct AnswerCase {
    const char* name;
    void (*make)(VARIANT&);
    ScriptAnswer expected;
};

const AnswerCase kAnswers[] = {
    {"a whole number",
     [](VARIANT& v) {
         v.vt = VT_I4;
         v.lVal = 3;
     },
     3.0},
    {"a fraction",
     [](VARIANT& v) {
         v.vt = VT_R8;
         v.dblVal = 2.5;
     },
     2.5},
    {"true",
     [](VARIANT& v) {
         v.vt = VT_BOOL;
         v.boolVal = VARIANT_TRUE;
     },
     true},
    {"false",
     [](VARIANT& v) {
         v.vt = VT_BOOL;
         v.boolVal = VARIANT_FALSE;
     },
     false},
    {"a string",
     [](VARIANT& v) {
         v.vt = VT_BSTR;
         v.bstrVal = SysAllocString(L"http://127.0.0.1:1/\u9884\u89c8.gif");
     },
     std::wstring(L"http://127.0.0.1:1/\u9884\u89c8.gif")},
    {"an empty string",
     [](VARIANT& v) {
         v.vt = VT_BSTR;
         v.bstrVal = nullptr;
     },
     std::wstring()},
    {"null", [](VARIANT& v) { v.vt = VT_NULL; }, std::monostate()},
    {"undefined", [](VARIANT& v) { v.vt = VT_EMPTY; }, std::monostate()},
};

TEST(Win32PageDriverTest, TheScriptsValueIsReadBackThroughTheWindowsEval) {
    const std::wstring script = PageCallScript(L"(function (call) { return 1; })", {"attach", {}, {}});
    for (const auto& row : kAnswers) {
        SCOPED_TRACE(row.name);
        FakeWindow window;
        row.make(window.answer);
        EXPECT_EQ(EvaluateInWindow(window, script), row.expected);
        ASSERT_EQ(window.scripts.size(), 1u);
        EXPECT_EQ(window.scripts[0], script);
    }

    FakeWindow object;
    object.answer.vt = VT_DISPATCH;
    object.answer.pdispVal = &object;  // not held: VariantCopy and VariantClear count on the fake
    EXPECT_EQ(EvaluateInWindow(object, script), ScriptAnswer()) << "an object";
    object.answer.vt = VT_EMPTY;

    FakeWindow throwing;
    throwing.throws = true;
    EXPECT_EQ(EvaluateInWindow(throwing, script), ScriptAnswer()) << "a script that throws";
    EXPECT_TRUE(throwing.exceptionRecordGiven) << "the exception would reach the page's error path";
}

// A window without eval (a page with no script of its own, whose engine has not run): the
// driver asks the page's DOM for a script element that does nothing, appended to the head, the
// way the page's own markup would start its engine, and looks for eval once more. Whatever that
// look finds decides: an eval found then is used, and the element is made once; none found gives
// no answer and evaluates nothing. A window with eval has its document left alone.
TEST(Win32PageDriverTest, AWindowWithoutEvalGetsOneScriptElementAndIsEvaluatedOnlyWhereEvalThenIs) {
    const std::wstring script = PageCallScript(L"(function (call) { return 1; })", {"attach", {}, {}});
    const struct {
        const char* name;
        bool hasEval;
        int evalFromLookup;
        ScriptAnswer answer;
        std::size_t elements;
    } rows[] = {
        {"eval from the start: the document is not touched", true, 0, ScriptAnswer(1.0), 0},
        {"eval there once the element is in", false, 2, ScriptAnswer(1.0), 1},
        {"no eval even then: nothing is evaluated", false, 0, ScriptAnswer(), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWindow window;
        window.hasEval = row.hasEval;
        window.evalFromLookup = row.evalFromLookup;
        window.answer.vt = VT_I4;
        window.answer.lVal = 1;
        EXPECT_EQ(EvaluateInWindow(window, script), row.answer);
        ASSERT_EQ(window.head.children.size(), row.elements);
        if (row.elements == 1) {
            EXPECT_EQ(window.head.children[0]->tag, L"script");
            EXPECT_EQ(window.appended, std::vector<std::wstring>{L"void 0"});
            EXPECT_EQ(window.evalLookups, 2) << "eval is looked for again after the element";
        }
        const bool evaluated = row.answer == ScriptAnswer(1.0);
        EXPECT_EQ(window.scripts,
                  evaluated ? std::vector<std::wstring>{script} : std::vector<std::wstring>{});
        if (evaluated) {
            EXPECT_EQ(EvaluateInWindow(window, script), ScriptAnswer(1.0));
            EXPECT_EQ(window.head.children.size(), row.elements) << "no second element once eval is there";
        }
    }
}

}  // namespace
}  // namespace plakaru::platform::win32
