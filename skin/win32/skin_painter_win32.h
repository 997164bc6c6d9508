#pragma once
// The skin's painting on Windows: the colours a parent gives its controls, report lists'
// colour settings, push buttons and group boxes drawn in the look, flat borders of framed
// controls and the background of top-level windows. Which windows get it, and when, is the
// hook's and the subclass's business (window_skinner_win32.cpp).

#include "backends/win32/windows_api.h"
#include "skin/win32/window_skinner_win32.h"

namespace plakaru::skin::win32 {

// What a window is, found once when it is skinned (its class never changes).
enum class Kind : DWORD_PTR { Other, Button, ComboBox, ListView, Edit, ListBox, Static };

Kind KindOf(HWND window);

// A GDI object (brush, pen, region) owned by the skin and deleted with its owner.
template <typename Handle>
class OwnedGdi {
public:
    explicit OwnedGdi(Handle handle = nullptr) : handle_(handle) {}
    OwnedGdi(const OwnedGdi&) = delete;
    OwnedGdi& operator=(const OwnedGdi&) = delete;
    ~OwnedGdi() { Reset(); }

    void Reset(Handle handle = nullptr) {
        if (handle_ != nullptr) ::DeleteObject(handle_);
        handle_ = handle;
    }
    [[nodiscard]] Handle Get() const { return handle_; }

private:
    Handle handle_;
};

// The look being put on the windows, with the solid brushes made from its colours.
struct Palette {
    Look look{};
    OwnedGdi<HBRUSH> window;
    OwnedGdi<HBRUSH> edit;
    OwnedGdi<HBRUSH> scrollTrack;

    void Take(const Look& taken);
    void Release();
};

bool IsColourMessage(UINT message);
// A parent's answer to a colour message of `control`: `answer` is what the window's own
// procedure gave, and keeps every colour a mark protects.
LRESULT ColourControl(const Palette& palette, HWND answering, UINT message, WPARAM wParam, LPARAM lParam,
                      LRESULT answer);

// Report lists take their colours as settings, where they carry no mark.
void ColourListView(const Palette& palette, HWND list);

// A button's message, painted by the skin where it paints the button, else by the button.
LRESULT ButtonMessage(const Palette& palette, HWND button, UINT message, WPARAM wParam, LPARAM lParam);
// Forgets what the skin keeps on a button between messages.
void ForgetButtonState(HWND button);

// Framed controls: the border is painted flat after each message that has the system draw it.
bool MayBeFramed(Kind kind);
bool DrawsBorder(UINT message);
void PaintBorder(const Palette& palette, HWND control, Kind kind);

// Fills a top-level window's background; false for the windows that keep their own.
bool EraseWindowBackground(const Palette& palette, HWND window, HDC dc);

}  // namespace plakaru::skin::win32
