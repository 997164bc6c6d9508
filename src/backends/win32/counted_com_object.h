#pragma once
// The IUnknown of an object of ours that hands one COM interface to the system (a drag's data
// object, its drop source): it starts with the one reference its maker holds, answers for
// IUnknown and `Interface`, and deletes itself at its last Release, from whichever thread.

#include <unknwn.h>

#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

template <typename Interface, const IID& kInterfaceId>
class CountedComObject : public Interface {
public:
    CountedComObject() = default;
    CountedComObject(const CountedComObject&) = delete;
    CountedComObject& operator=(const CountedComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kInterfaceId)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(::InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = ::InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    virtual ~CountedComObject() = default;

private:
    volatile LONG references_ = 1;
};

}  // namespace plakaru::platform::win32
