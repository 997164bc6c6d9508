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

// An event of the top document, with the control itself as its first argument: DocumentComplete
// (frame, address), or NavigateError (frame, address, target frame, status, cancel).
inline HRESULT FireTopEvent(IDispatch& events, DISPID member, IDispatch* source) {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT arguments[5];
    for (auto& argument : arguments) VariantInit(&argument);
    const UINT count = member == DISPID_NAVIGATEERROR ? 5 : 2;
    arguments[count - 1].vt = VT_DISPATCH;
    arguments[count - 1].pdispVal = source;
    if (member == DISPID_NAVIGATEERROR) {
        arguments[1].vt = VT_I4;  // the status: 404
        arguments[1].lVal = 404;
        arguments[0].vt = VT_BYREF | VT_BOOL;
        arguments[0].pboolVal = &cancel;
    }
    DISPPARAMS parameters{arguments, nullptr, count, 0};
    return events.Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr,
                         nullptr, nullptr);
}

}  // namespace plakaru::tests
