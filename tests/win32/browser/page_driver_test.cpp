// The Windows page driver: handles that are no browser host refused, a host without a document
// reported as such, the call given to the in-page script as a JSON literal that no text of the
// call can break out of, and the script's value read back through the window's eval. The script's DOM work is
// tested in WebEngine (tests/page_driver): the control under Wine shows no page.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "dispatch_stub.h"
#include "platform/gbk_codec.h"
#include "platform/win32/browser_host.h"
#include "platform/win32/embedded_page_driver_script.h"
#include "platform/win32/page_call.h"
#include "platform/win32/win32_page_driver.h"
#include "test_window.h"
#include "text/system_texts.h"

#include <mshtmdid.h>  // after windows.h
#include <oleauto.h>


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

// A document window as the control gives it, whose eval gives `answer` for any script, or
// fails as a script that throws does. A page with no script of its own has no eval until its
// script engine is started, which the window's execScript does.
class FakeWindow final : public tests::DispatchStub {
public:
    static constexpr DISPID kEval = 1234;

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
        ++evalLookups;
        if (!hasEval || count != 1 || std::wstring(names[0]) != L"eval") return DISP_E_UNKNOWNNAME;
        ids[0] = kEval;
        return S_OK;
    }
    // As a script engine's eval: a method called with the script as its one string argument;
    // and as the window's execScript(code, language).
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                        EXCEPINFO* exception, UINT*) override {
        if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
        if (member == DISPID_IHTMLWINDOW2_EXECSCRIPT) {
            if (parameters->cArgs != 2 || parameters->rgvarg[0].vt != VT_BSTR ||
                parameters->rgvarg[1].vt != VT_BSTR) {
                return DISP_E_BADPARAMCOUNT;
            }
            executed.emplace_back(std::wstring(parameters->rgvarg[1].bstrVal) + L" in " +
                                  parameters->rgvarg[0].bstrVal);
            if (!engineStarts) return E_FAIL;
            hasEval = true;
            return S_OK;
        }
        if (member != kEval) return DISP_E_MEMBERNOTFOUND;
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

    bool hasEval = true;
    bool engineStarts = true;
    bool throws = false;
    VARIANT answer;
    int evalLookups = 0;
    bool exceptionRecordGiven = false;
    std::vector<std::wstring> scripts;
    std::vector<std::wstring> executed;  // "code in language"
};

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

// A page with no script of its own: its window has no eval until the engine is asked for.
TEST(Win32PageDriverTest, APageWithoutScriptGetsItsEngineStartedOnceAndIsEvaluated) {
    const std::wstring script = PageCallScript(L"(function (call) { return 1; })", {"attach", {}, {}});
    FakeWindow noScript;
    noScript.hasEval = false;
    noScript.answer.vt = VT_I4;
    noScript.answer.lVal = 1;
    EXPECT_EQ(EvaluateInWindow(noScript, script), ScriptAnswer(1.0));
    EXPECT_EQ(noScript.executed, std::vector<std::wstring>{L"void 0 in JavaScript"});
    EXPECT_EQ(noScript.scripts, std::vector<std::wstring>{script});

    FakeWindow noEngine;  // execScript fails: eval is looked up once more, and nothing is run
    noEngine.hasEval = false;
    noEngine.engineStarts = false;
    EXPECT_EQ(EvaluateInWindow(noEngine, script), ScriptAnswer());
    EXPECT_EQ(noEngine.executed.size(), 1u);
    EXPECT_EQ(noEngine.evalLookups, 1) << "no second lookup without an engine";
    EXPECT_TRUE(noEngine.scripts.empty());

    FakeWindow withScript;  // a page with its own script: nothing is started
    withScript.answer.vt = VT_BOOL;
    withScript.answer.boolVal = VARIANT_TRUE;
    EXPECT_EQ(EvaluateInWindow(withScript, script), ScriptAnswer(true));
    EXPECT_TRUE(withScript.executed.empty());
}

}  // namespace
}  // namespace plakaru::platform::win32
