#pragma once
// Standing for the browser control towards its container: an object with the control's identity
// to fire the control's events with, the site's event sink, and the top document's events with
// their arguments in the order DWebBrowserEvents2 documents them.

#include "backends/win32/windows_api.h"

// clang-format off
#include <exdisp.h>
#include <exdispid.h>
#include <ole2.h>
// clang-format on

#include <cstddef>

#include "dispatch_stub.h"

namespace plakaru::tests {

// The dispatch interface the control fires its events with, standing for the control: it
// answers for the control's identity and counts its own references, so the test sees who holds
// it while the event is handled. The test holds no reference of its own.
class ControlDispatch final : public tests::DispatchStub {
public:
    explicit ControlDispatch(IUnknown* identity) : identity_(identity) {}

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown) return identity_->QueryInterface(id, object);  // one identity
        if (id != IID_IDispatch) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    ULONG references = 0;

private:
    IUnknown* identity_;
};

// The event sink the control was given: the site's DWebBrowserEvents2.
inline IDispatch* EventsOf(IWebBrowser2& browser) {
    IOleObject* object = nullptr;
    if (FAILED(browser.QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)))) return nullptr;
    IOleClientSite* site = nullptr;
    object->GetClientSite(&site);
    object->Release();
    if (site == nullptr) return nullptr;
    IDispatch* events = nullptr;
    site->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&events));
    site->Release();
    return events;
}

// The address the top document's events below name.
inline constexpr wchar_t kTopAddress[] = L"http://127.0.0.1:1/t/page.html";

// An event of the top document, with the control itself as its first argument and the address
// as a reference to a BSTR: BeforeNavigate2 (frame, address, flags, target frame, post data,
// headers, cancel), NavigateComplete2 or DocumentComplete (frame, address), or NavigateError
// (frame, address, target frame, status, cancel).
inline HRESULT FireTopEvent(IDispatch& events, DISPID member, IDispatch* source) {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    BSTR text = SysAllocString(kTopAddress);
    VARIANT address;
    VariantInit(&address);
    address.vt = VT_BSTR;
    address.bstrVal = text;
    VARIANT arguments[7];
    for (auto& argument : arguments) VariantInit(&argument);
    UINT count = 2;
    if (member == DISPID_BEFORENAVIGATE2) count = 7;
    if (member == DISPID_NAVIGATEERROR) count = 5;
    auto at = [&](UINT position) -> VARIANT& { return arguments[count - 1 - position]; };
    at(0).vt = VT_DISPATCH;
    at(0).pdispVal = source;
    at(1).vt = VT_BYREF | VT_VARIANT;
    at(1).pvarVal = &address;
    if (member == DISPID_NAVIGATEERROR) {
        at(3).vt = VT_I4;  // the status: 404
        at(3).lVal = 404;
    }
    if (count > 2) {
        at(count - 1).vt = VT_BYREF | VT_BOOL;
        at(count - 1).pboolVal = &cancel;
    }
    DISPPARAMS parameters{arguments, nullptr, count, 0};
    const HRESULT result = events.Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                                         nullptr, nullptr, nullptr);
    SysFreeString(text);
    return result;
}

// A whole load of the top document in the order the control raises its events: BeforeNavigate2
// first ("fires before navigation occurs"), then NavigateComplete2 and DocumentComplete for a
// page that loaded, or NavigateError ("fires when an error occurs during navigation", before any
// DocumentComplete of that load) for one that failed. The first failed call's answer, or S_OK.
inline HRESULT FireTopLoad(IDispatch& events, IDispatch* source, bool loaded) {
    const DISPID loadedOrder[] = {DISPID_BEFORENAVIGATE2, DISPID_NAVIGATECOMPLETE2, DISPID_DOCUMENTCOMPLETE};
    const DISPID failedOrder[] = {DISPID_BEFORENAVIGATE2, DISPID_NAVIGATEERROR};
    const DISPID* order = loaded ? loadedOrder : failedOrder;
    const std::size_t eventCount = loaded ? 3 : 2;
    for (std::size_t at = 0; at < eventCount; ++at) {
        const HRESULT result = FireTopEvent(events, order[at], source);
        if (FAILED(result)) return result;
    }
    return S_OK;
}

}  // namespace plakaru::tests
