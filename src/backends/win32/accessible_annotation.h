#pragma once
// Accessible names and descriptions that a window's text cannot carry, given to the system's
// accessibility layer by Dynamic Annotation (IAccPropServices::SetHwndPropStr): the layer's own
// proxy for a standard control then answers get_accName / get_accDescription with them.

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

}  // namespace plakaru::platform::win32
