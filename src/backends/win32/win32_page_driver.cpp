#include "backends/win32/win32_page_driver.h"

#include <exdisp.h>
#include <mshtml.h>
#include <oleauto.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "backends/win32/browser_host.h"
#include "backends/win32/com_ptr.h"
#include "backends/win32/wide_text.h"
#include "text/system_texts.h"

namespace plakaru::platform::win32 {

namespace {

// The window of the document `browser` shows now, as an automation object.
ComPtr<IDispatch> DocumentWindow(IWebBrowser2& browser) {
    ComPtr<IDispatch> document;
    if (FAILED(browser.get_Document(document.Receive())) || !document) return {};
    const auto html = document.As<IHTMLDocument2>(IID_IHTMLDocument2);
    if (!html) return {};
    ComPtr<IHTMLWindow2> window;
    if (FAILED(html->get_parentWindow(window.Receive())) || !window) return {};
    return window.As<IDispatch>(IID_IDispatch);
}

// Calls a method of `object`. With an exception record given, an exception thrown by the
// script comes back as a failed call, and never reaches the page's own script-error handling.
HRESULT CallMethod(IDispatch& object, DISPID method, DISPPARAMS& parameters, VARIANT* result) {
    EXCEPINFO exception{};
    const HRESULT called = object.Invoke(method, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                                         result, &exception, nullptr);
    if (called == DISP_E_EXCEPTION && exception.pfnDeferredFillIn != nullptr)
        exception.pfnDeferredFillIn(&exception);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return called;
}

bool FindEval(IDispatch& window, DISPID& eval) {
    wchar_t evalName[] = L"eval";
    LPOLESTR names[] = {evalName};
    return SUCCEEDED(window.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &eval));
}

// Calls `name` of `object` through its dispatch interface, as a script would: a method with its
// arguments (given first to last), a property read, or a property write of its one argument.
// Automation takes the arguments last first, and a write's as the named property-put argument.
bool CallByName(IDispatch& object, const wchar_t* name, WORD kind,
                std::initializer_list<const VARIANT*> arguments, VARIANT* result) {
    std::wstring nameText(name);
    LPOLESTR names[] = {nameText.data()};
    DISPID member = DISPID_UNKNOWN;
    if (FAILED(object.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member))) return false;
    std::vector<VARIANT> values(arguments.size());
    std::size_t at = values.size();
    for (const VARIANT* argument : arguments) values[--at] = *argument;  // still owned by the caller
    DISPID putting = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    if (kind == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &putting;
        parameters.cNamedArgs = 1;
    }
    EXCEPINFO exception{};
    const HRESULT called =
        object.Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result, &exception, nullptr);
    if (called == DISP_E_EXCEPTION && exception.pfnDeferredFillIn != nullptr)
        exception.pfnDeferredFillIn(&exception);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return SUCCEEDED(called);
}

// An object `name` of `object` gives: its property, or what its method returns for `arguments`.
ComPtr<IDispatch> ObjectOf(IDispatch& object, const wchar_t* name, WORD kind,
                           std::initializer_list<const VARIANT*> arguments = {}) {
    ComVariant result;
    if (!CallByName(object, name, kind, arguments, &result.value) || result.value.vt != VT_DISPATCH ||
        result.value.pdispVal == nullptr) {
        return {};
    }
    return ComPtr<IDispatch>(result.value.pdispVal);  // adds its own reference
}

// Where a new script element of the page can go: its head, else its body, else its root.
ComPtr<IDispatch> ScriptParent(IDispatch& document) {
    ComVariant head;
    head.value.vt = VT_BSTR;
    head.value.bstrVal = SysAllocString(L"head");
    if (head.value.bstrVal == nullptr) return {};
    if (auto heads = ObjectOf(document, L"getElementsByTagName", DISPATCH_METHOD, {&head.value})) {
        ComVariant first;
        first.value.vt = VT_I4;
        first.value.lVal = 0;
        if (auto found = ObjectOf(*heads.Get(), L"item", DISPATCH_METHOD, {&first.value})) return found;
    }
    if (auto body = ObjectOf(document, L"body", DISPATCH_PROPERTYGET)) return body;
    return ObjectOf(document, L"documentElement", DISPATCH_PROPERTYGET);
}

// Starts the script engine of a page that has no script of its own, the way the page's own
// markup would: a script element (document.createElement("script")) with a statement that does
// nothing as its text, appended to the document, runs at once and so starts the engine. The
// window's execScript, which once did this, is gone from the IE11 document mode the program asks
// for. The element stays in the page, where it does nothing.
bool StartScriptEngine(IDispatch& window) {
    const ComPtr<IDispatch> document = ObjectOf(window, L"document", DISPATCH_PROPERTYGET);
    if (!document) return false;
    ComVariant tag;
    tag.value.vt = VT_BSTR;
    tag.value.bstrVal = SysAllocString(L"script");
    ComVariant text;
    text.value.vt = VT_BSTR;
    text.value.bstrVal = SysAllocString(L"void 0");
    if (tag.value.bstrVal == nullptr || text.value.bstrVal == nullptr) return false;
    const ComPtr<IDispatch> script =
        ObjectOf(*document.Get(), L"createElement", DISPATCH_METHOD, {&tag.value});
    if (!script || !CallByName(*script.Get(), L"text", DISPATCH_PROPERTYPUT, {&text.value}, nullptr))
        return false;
    const ComPtr<IDispatch> parent = ScriptParent(*document.Get());
    if (!parent) return false;
    ComVariant element;
    element.value.vt = VT_DISPATCH;
    element.value.pdispVal = script.Get();
    element.value.pdispVal->AddRef();  // released with `element`
    ComVariant appended;
    return CallByName(*parent.Get(), L"appendChild", DISPATCH_METHOD, {&element.value}, &appended.value);
}

}  // namespace

ScriptAnswer CallDriverScript(IWebBrowser2& browser, std::wstring_view script, const PageCall& call) {
    if (script.empty()) return {};
    const ComPtr<IDispatch> window = DocumentWindow(browser);
    if (!window) return {};
    return EvaluateInWindow(*window.Get(), PageCallScript(script, call));
}

Win32PageDriver::Win32PageDriver() : script_(DriverScript()) {}

AttachResult Win32PageDriver::Attach(NativeHandle browser) {
    const HWND window = reinterpret_cast<HWND>(browser);
    attached_ = FindBrowserHost(window) != nullptr ? window : nullptr;
    if (attached_ == nullptr) return {false, Text(texts::kBrowserHandleInvalid)};
    // The script rebuilds the document list from the document the browser shows now.
    const ScriptAnswer documents = Call(main_page_calls::Attach());
    if (const double* count = std::get_if<double>(&documents); count != nullptr && *count > 0)
        return {true, {}};
    attached_ = nullptr;  // no current document: the calls that follow act on nothing
    return {false, Text(texts::kPageDocumentUnavailable)};
}

bool Win32PageDriver::SetInputValue(const Text& locator, const Text& value) {
    const ScriptAnswer done = Call(main_page_calls::SetInputValue(locator, value));
    return std::holds_alternative<bool>(done) && std::get<bool>(done);
}

bool Win32PageDriver::ClickImage(const Text& locator) {
    const ScriptAnswer done = Call(main_page_calls::ClickImage(locator));
    return std::holds_alternative<bool>(done) && std::get<bool>(done);
}

Text Win32PageDriver::GetImageSrc(const Text& locator) {
    const ScriptAnswer src = Call(main_page_calls::GetImageSrc(locator));
    const auto* text = std::get_if<std::wstring>(&src);
    return text != nullptr ? Text(WideToGbk(*text)) : Text();
}

ScriptAnswer Win32PageDriver::Call(const PageCall& call) const {
    BrowserHost* host = FindBrowserHost(attached_);
    if (host == nullptr || host->Browser() == nullptr) return {};
    return CallDriverScript(*host->Browser(), script_, call);
}

ScriptAnswer EvaluateInWindow(IDispatch& window, std::wstring_view script) {
    DISPID eval = DISPID_UNKNOWN;
    // A page without a script of its own has no script engine until one is asked for, and its
    // window no eval: starting the engine with a script element that does nothing gives it one.
    if (!FindEval(window, eval) && (!StartScriptEngine(window) || !FindEval(window, eval))) return {};

    ComVariant argument;
    argument.value.vt = VT_BSTR;
    argument.value.bstrVal = SysAllocStringLen(script.data(), static_cast<UINT>(script.size()));
    if (argument.value.bstrVal == nullptr) return {};
    DISPPARAMS parameters{&argument.value, nullptr, 1, 0};
    ComVariant result;
    if (FAILED(CallMethod(window, eval, parameters, &result.value))) return {};
    switch (result.value.vt) {
        case VT_BOOL:
            return result.value.boolVal != VARIANT_FALSE;
        case VT_BSTR:
            return result.value.bstrVal != nullptr
                       ? std::wstring(result.value.bstrVal, SysStringLen(result.value.bstrVal))
                       : std::wstring();
        case VT_I1:
        case VT_I2:
        case VT_I4:
        case VT_I8:
        case VT_INT:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UI8:
        case VT_UINT:
        case VT_R4:
        case VT_R8: {
            ComVariant number;
            if (FAILED(VariantChangeType(&number.value, &result.value, 0, VT_R8))) return {};
            return number.value.dblVal;
        }
        default:
            return {};  // null, undefined, or an object
    }
}

}  // namespace plakaru::platform::win32
