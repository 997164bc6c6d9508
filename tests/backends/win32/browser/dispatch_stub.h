#pragma once
// An automation object without type information or members of its own, for the fakes that stand
// for the control, its frames and a document's window; each adds what it answers.

#include "backends/win32/windows_api.h"

#include <oaidl.h>  // after windows.h

namespace plakaru::tests {

class DispatchStub : public IDispatch {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

}  // namespace plakaru::tests
