#include "platform/win32/win32_page_driver.h"

#include <exdisp.h>
#include <mshtmdid.h>
#include <mshtml.h>
#include <oleauto.h>

#include <string_view>

#include "platform/win32/browser_host.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/wide_text.h"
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

// The window's execScript("void 0", "JavaScript"), called through its dispatch interface.
bool StartScriptEngine(IDispatch& window) {
    ComVariant arguments[2];  // last first
    arguments[0].value.vt = VT_BSTR;
    arguments[0].value.bstrVal = SysAllocString(L"JavaScript");
    arguments[1].value.vt = VT_BSTR;
    arguments[1].value.bstrVal = SysAllocString(L"void 0");
    if (arguments[0].value.bstrVal == nullptr || arguments[1].value.bstrVal == nullptr) return false;
    VARIANT values[2] = {arguments[0].value, arguments[1].value};  // still owned by `arguments`
    DISPPARAMS parameters{values, nullptr, 2, 0};
    ComVariant result;
    return SUCCEEDED(CallMethod(window, DISPID_IHTMLWINDOW2_EXECSCRIPT, parameters, &result.value));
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
    // window no eval: starting the engine with a statement that does nothing gives it one.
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
