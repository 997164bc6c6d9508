#pragma once
// The windows and their controls, addressed by layout name.
//
// A control is looked up through its window on every call. When the window (or the control)
// does not exist, or no longer exists, the control answers as absent: operations do nothing and
// reads give empty results (empty text, empty bytes, -1 indices, 0 counts, 0 handles).

#include <cstdint>
#include <string_view>

#include "platform/layout.h"
#include "text/text.h"

namespace plakaru::platform {

struct ControlRef {
    std::string_view window;
    std::string_view control;  // empty: the window itself
};

using NativeHandle = std::uintptr_t;

class Form {
public:
    virtual ~Form() = default;

    // Builds the window from its layout and binds the events. The created event's handler runs
    // to its end before this returns.
    virtual void CreateWindow(const WindowLayout& layout, const EventTable& events) = 0;
    // Destroys the window with its controls and timers. Safe from inside the window's own handlers.
    virtual void DestroyWindow(std::string_view window) = 0;
    [[nodiscard]] virtual bool WindowExists(std::string_view window) const = 0;

    // Any control or window.
    virtual void SetVisible(ControlRef ref, bool visible) = 0;
    [[nodiscard]] virtual bool IsVisible(ControlRef ref) const = 0;

    // Window and label captions, button captions, edit box contents.
    virtual void SetText(ControlRef ref, const Text& text) = 0;
    [[nodiscard]] virtual Text GetText(ControlRef ref) const = 0;
    virtual void SetFocus(ControlRef ref) = 0;

    // Timers: a positive period (re)starts the timer, 0 stops it.
    virtual void SetTimerPeriod(ControlRef ref, int milliseconds) = 0;
    [[nodiscard]] virtual int TimerPeriod(ControlRef ref) const = 0;

    // Picture boxes: shows the image file held in the bytes and gives back exactly those bytes.
    virtual void SetPicture(ControlRef ref, const Bytes& picture) = 0;
    [[nodiscard]] virtual Bytes GetPicture(ControlRef ref) const = 0;

    // Combo box.
    virtual void AddItem(ControlRef ref, const Text& item) = 0;
    [[nodiscard]] virtual int ItemCount(ControlRef ref) const = 0;
    [[nodiscard]] virtual Text ItemText(ControlRef ref, int index) const = 0;
    [[nodiscard]] virtual int SelectedIndex(ControlRef ref) const = 0;  // -1 when none
    // Selects an item as the program does: no SelectionChanged event follows, as on Windows,
    // where a selection set with CB_SETCURSEL sends no notification. -1 selects nothing.
    virtual void SelectItem(ControlRef ref, int index) = 0;

    // What assistive technology says about a control besides its name (a picture box: what it
    // shows). Announced when it changes.
    virtual void SetDescription(ControlRef ref, const Text& description) = 0;

    // Thumbnail grid. ItemCount and SelectedIndex answer for it too (the current entry).
    virtual int AddThumbnail(ControlRef ref, const Text& title) = 0;  // index of the new entry, -1 when absent
    // The entry's picture (bytes of an image file; empty: none) and a note shown with its title.
    virtual void SetThumbnail(ControlRef ref, int index, const Bytes& picture, const Text& note) = 0;
    // The name assistive technology gives the entry: its title and how its making stands.
    virtual void SetItemName(ControlRef ref, int index, const Text& name) = 0;
    // What assistive technology says about the entry besides its name: what its picture shows.
    virtual void SetItemDescription(ControlRef ref, int index, const Text& description) = 0;

    // The name (GBK, extension included, one part of a path) a picture takes when it leaves the
    // program as a file, dragged out or copied: a picture box's picture (index ignored) or a
    // thumbnail grid's entry. Empty: it leaves as no file, only as an image. Setting a picture
    // box's picture forgets its name.
    virtual void SetPictureFileName(ControlRef ref, int index, const Text& name) = 0;

    // Report list.
    virtual int AppendRow(ControlRef ref) = 0;  // index of the new empty row, -1 when absent
    [[nodiscard]] virtual int RowCount(ControlRef ref) const = 0;
    virtual void SetCell(ControlRef ref, int row, int column, const Text& text) = 0;
    [[nodiscard]] virtual Text GetCell(ControlRef ref, int row, int column) const = 0;

    // Web browser.
    [[nodiscard]] virtual Text BrowserAddress(ControlRef ref) const = 0;
    virtual void Navigate(ControlRef ref, const Text& address) = 0;
    [[nodiscard]] virtual NativeHandle BrowserHandle(ControlRef ref) const = 0;
};

}  // namespace plakaru::platform
