#pragma once
// Accessible names and descriptions that a window's text cannot carry, given to the system's
// accessibility layer by Dynamic Annotation (IAccPropServices::SetHwndPropStr): the layer's own
// proxy for a standard control then answers get_accName / get_accDescription with them. And the
// status line's role and live setting, given the same way (IAccPropServices::SetHwndProp).

#include <string>

#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

enum class AccessibleProperty { Name, Description };

// Annotates the client object of `window` (childId 0: itself; n: its n-th item, as list views
// number theirs), or its window object (the frame, OBJID_WINDOW) where `objectId` says so. Does
// nothing where the service cannot be made (COM not started on the thread, a system without
// it). An annotation goes with its window.
void Annotate(HWND window, long childId, AccessibleProperty property, const std::wstring& text,
              long objectId = OBJID_CLIENT);

// Tells accessibility clients that the property of the window's client object (or its item) changed.
void NotifyAccessibleChange(HWND window, long childId, AccessibleProperty property);

// Makes the client object of `window` a status bar (PROPID_ACC_ROLE: ROLE_SYSTEM_STATUSBAR) and a
// polite live region (UI Automation's LiveSetting property: Polite), whose changes a screen
// reader speaks wherever the focus is, after what it is speaking.
void AnnotateStatusBar(HWND window);

// Tells accessibility clients that the live region of `window` changed
// (EVENT_OBJECT_LIVEREGIONCHANGED): a screen reader then reads its name.
void NotifyLiveRegionChange(HWND window);

}  // namespace plakaru::platform::win32
