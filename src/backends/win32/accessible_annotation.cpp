#include "backends/win32/accessible_annotation.h"

#include <oleacc.h>

#include "backends/win32/com_ptr.h"

namespace plakaru::platform::win32 {

void Annotate(HWND window, long childId, AccessibleProperty property, const std::wstring& text,
              long objectId) {
    if (window == nullptr) return;
    IAccPropServices* made = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                  reinterpret_cast<void**>(&made))) ||
        made == nullptr)
        return;
    const ComPtr<IAccPropServices> services = ComPtr<IAccPropServices>::Adopt(made);
    const MSAAPROPID id = property == AccessibleProperty::Name ? PROPID_ACC_NAME : PROPID_ACC_DESCRIPTION;
    services->SetHwndPropStr(window, static_cast<DWORD>(objectId), static_cast<DWORD>(childId), id,
                             text.c_str());
}

void NotifyAccessibleChange(HWND window, long childId, AccessibleProperty property) {
    if (window == nullptr) return;
    ::NotifyWinEvent(
        property == AccessibleProperty::Name ? EVENT_OBJECT_NAMECHANGE : EVENT_OBJECT_DESCRIPTIONCHANGE,
        window, OBJID_CLIENT, childId);
}

}  // namespace plakaru::platform::win32
