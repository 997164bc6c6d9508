#include "backends/win32/accessible_annotation.h"

#include <oleacc.h>

#include "backends/win32/com_ptr.h"

namespace plakaru::platform::win32 {

namespace {

// UI Automation's LiveSetting property (LiveSetting_Property_GUID of UIAutomationClient.h, which
// MinGW-w64 does not declare) and its value Polite.
constexpr GUID kLiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr long kLivePolite = 1;
// EVENT_OBJECT_LIVEREGIONCHANGED, which winuser.h declares only for programs that require
// Windows 8; older systems have no listener for it.
constexpr DWORD kLiveRegionChanged = 0x8019;

ComPtr<IAccPropServices> PropertyServices() {
    IAccPropServices* made = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                  reinterpret_cast<void**>(&made))) ||
        made == nullptr)
        return {};
    return ComPtr<IAccPropServices>::Adopt(made);
}

void AnnotateNumber(IAccPropServices& services, HWND window, const MSAAPROPID& property, long value) {
    VARIANT number{};
    number.vt = VT_I4;
    number.lVal = value;
    services.SetHwndProp(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property, number);
}

}  // namespace

void Annotate(HWND window, long childId, AccessibleProperty property, const std::wstring& text,
              long objectId) {
    if (window == nullptr) return;
    const ComPtr<IAccPropServices> services = PropertyServices();
    if (!services) return;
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

void AnnotateStatusBar(HWND window) {
    if (window == nullptr) return;
    const ComPtr<IAccPropServices> services = PropertyServices();
    if (!services) return;
    AnnotateNumber(*services.Get(), window, PROPID_ACC_ROLE, ROLE_SYSTEM_STATUSBAR);
    AnnotateNumber(*services.Get(), window, kLiveSettingProperty, kLivePolite);
}

void NotifyLiveRegionChange(HWND window) {
    if (window != nullptr) ::NotifyWinEvent(kLiveRegionChanged, window, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace plakaru::platform::win32
