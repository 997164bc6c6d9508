#pragma once
// A thumbnail grid child window: a list view of large icons in rows that wrap, each a picture
// scaled down into the thumbnail size over an empty frame, with its title (and a note) under
// it. Double-click or Enter on an entry activates it; an entry with a picture drags out as the
// picture box's picture does (picture_drag.h).

#include <functional>
#include <memory>
#include <string>

#include "backends/win32/picture_drag.h"
#include "backends/win32/windows_api.h"
#include "text/text.h"

namespace plakaru::platform::win32 {

class ThumbnailGrid {
public:
    virtual ~ThumbnailGrid() = default;

    // A child window of `parent` at `bounds`, control id `id`; `thumbnail` in pixels.
    static std::unique_ptr<ThumbnailGrid> Create(HWND parent, const RECT& bounds, int id, SIZE thumbnail);

    [[nodiscard]] virtual HWND Window() const = 0;
    // Appends an entry with the title and the empty frame; its index.
    virtual int Add(const std::wstring& title) = 0;
    // The entry's picture (bytes that are no picture within the decode limits show the empty
    // frame) and the note under its title.
    virtual void Set(int index, const Bytes& picture, const std::wstring& note) = 0;
    // The entry's accessible name (its title and how its making stands), announced.
    virtual void SetSpokenName(int index, const std::wstring& name) = 0;
    // The entry's accessible description (what its picture shows), announced.
    virtual void SetSpokenDescription(int index, const std::wstring& description) = 0;
    // The name (GBK, extension included) the entry's picture leaves as a file under when it is
    // dragged out; empty: as an image only.
    virtual void SetFileName(int index, const Text& name) = 0;
    // When a drag may start; without a gate, at once.
    virtual void SetDragGate(DragGate gate) = 0;
    [[nodiscard]] virtual int Count() const = 0;
    [[nodiscard]] virtual int Current() const = 0;  // -1 when none
    virtual void SetCurrent(int index) = 0;
    // Draws every entry again at a new thumbnail size (the screen's scale changed).
    virtual void SetThumbnailSize(SIZE thumbnail) = 0;
    // Runs when an entry is activated (LVN_ITEMACTIVATE).
    virtual void OnActivated(std::function<void()> handler) = 0;
};

}  // namespace plakaru::platform::win32
