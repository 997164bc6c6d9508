#pragma once
// The windows and controls of the layouts as native windows, addressed by layout name.
//
// Each window is a top-level window of our own class; its controls are child windows made
// from the layout rows (group boxes hold the controls that name them as parent). Timers are
// window timers of the top-level window, not windows. Texts go in and out as GBK bytes.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/form.h"
#include "backends/win32/browser_host.h"
#include "backends/win32/picture_box.h"
#include "backends/win32/thumbnail_grid.h"
#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

// How the form makes the controls that live in other libraries. The program passes
// PictureBox::Create, BrowserHost::Create and ThumbnailGrid::Create; tests pass their own.
// Without a maker (or when it gives null) the control is a plain empty child window: a picture
// box then only keeps its bytes, a browser has no handle and goes nowhere, a thumbnail grid
// answers as absent.
struct ControlMakers {
    std::function<std::unique_ptr<PictureBox>(HWND parent, const RECT& bounds, int id, bool withMenu)>
        pictureBox;
    std::function<std::unique_ptr<BrowserHost>(HWND parent, const RECT& bounds,
                                               std::function<void(bool loaded)> pageLoaded)>
        browser;
    std::function<std::unique_ptr<ThumbnailGrid>(HWND parent, const RECT& bounds, int id, SIZE thumbnail)>
        thumbnailGrid;
};

class Win32Form final : public Form {
public:
    // Browsers open `generatorHome` (GBK) when they are made.
    explicit Win32Form(Text generatorHome, ControlMakers makers = {});
    ~Win32Form() override;
    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    // When a drag of a picture may start (Win32EventLoop::RunsNoWait): given to the picture boxes
    // and thumbnail grids made from then on. Without it a drag starts at once.
    void SetDragGate(DragGate gate) { dragGate_ = std::move(gate); }

    // The top-level window, null when the window does not exist (tests, the page driver).
    [[nodiscard]] HWND WindowHandle(std::string_view window) const;
    // The child window of a control, null when absent and for timers.
    [[nodiscard]] HWND ControlWindow(ControlRef ref) const;

    void CreateWindow(const WindowLayout& layout, const EventTable& events) override;
    void DestroyWindow(std::string_view window) override;
    [[nodiscard]] bool WindowExists(std::string_view window) const override;
    void SetVisible(ControlRef ref, bool visible) override;
    [[nodiscard]] bool IsVisible(ControlRef ref) const override;
    void SetText(ControlRef ref, const Text& text) override;
    [[nodiscard]] Text GetText(ControlRef ref) const override;
    void SetFocus(ControlRef ref) override;
    void SetTimerPeriod(ControlRef ref, int milliseconds) override;
    [[nodiscard]] int TimerPeriod(ControlRef ref) const override;
    void SetPicture(ControlRef ref, const Bytes& picture) override;
    [[nodiscard]] Bytes GetPicture(ControlRef ref) const override;
    void AddItem(ControlRef ref, const Text& item) override;
    [[nodiscard]] int ItemCount(ControlRef ref) const override;
    [[nodiscard]] Text ItemText(ControlRef ref, int index) const override;
    [[nodiscard]] int SelectedIndex(ControlRef ref) const override;
    void SelectItem(ControlRef ref, int index) override;
    int AddThumbnail(ControlRef ref, const Text& title) override;
    void SetThumbnail(ControlRef ref, int index, const Bytes& picture, const Text& note) override;
    void SetItemName(ControlRef ref, int index, const Text& name) override;
    void SetItemDescription(ControlRef ref, int index, const Text& description) override;
    void SetPictureFileName(ControlRef ref, int index, const Text& name) override;
    void SetDescription(ControlRef ref, const Text& description) override;
    int AppendRow(ControlRef ref) override;
    [[nodiscard]] int RowCount(ControlRef ref) const override;
    void SetCell(ControlRef ref, int row, int column, const Text& text) override;
    [[nodiscard]] Text GetCell(ControlRef ref, int row, int column) const override;
    [[nodiscard]] Text BrowserAddress(ControlRef ref) const override;
    void Navigate(ControlRef ref, const Text& address) override;
    [[nodiscard]] NativeHandle BrowserHandle(ControlRef ref) const override;

    // One top-level window with its controls, and one control (win32_form.cpp).
    struct Window;
    struct Control;

private:
    static LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(Window& window, HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK FocusWatch(int code, WPARAM wParam, LPARAM lParam);
    // After a page load: gives the focus back to the control that had it before the browser took it.
    void ReturnFocusFromBrowser(std::string_view window, std::string_view browser);

    [[nodiscard]] Window* FindWindow(std::string_view window) const;
    [[nodiscard]] Window* FindWindow(HWND handle) const;
    [[nodiscard]] Control* FindControl(ControlRef ref, ControlKind kind) const;
    [[nodiscard]] Control* FindControl(ControlRef ref) const;

    void BuildControls(Window& window, const WindowLayout& layout);
    // The window's shortcuts: the access keys of its buttons that no caption shows.
    static void BuildShortcuts(Window& window);
    // Gives the control of `layout.controls[index]` its accessible name and description.
    static void NameControl(Control& control, const WindowLayout& layout, std::size_t index);
    void BuildPictureBox(Window& window, Control& control, const ControlRow& row, HWND parent, int id);
    void BuildBrowser(Window& window, Control& control, const ControlRow& row, HWND parent);
    void BuildThumbnailGrid(Window& window, Control& control, const ControlRow& row, HWND parent, int id);
    static void ApplyColours(Control& control, const ControlRow& row);

    // Runs the handler bound to the event, if the window still exists and binds one.
    void Fire(std::string_view window, std::string_view control, EventKind event);
    // The new text of `source` (the status line, or a control of its window with an announced
    // row) is spoken by the window's status line once the present pass is over, with what the
    // others say in that pass (platform::PendingAnnouncement).
    void Announce(std::string_view window, const Control& source, const std::wstring& text);
    static void SpeakStatusLine(Window& window);

    Text generatorHome_;
    ControlMakers makers_;
    DragGate dragGate_;
    HHOOK focusWatch_ = nullptr;  // this thread's focus moves (FocusWatch)
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
    std::vector<std::unique_ptr<Window>> retired_;  // destroyed windows' records, kept to the end
};

}  // namespace plakaru::platform::win32
