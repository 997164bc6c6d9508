#pragma once
// A picture box child window: shows a JPEG, GIF or PNG file held in memory through GDI+,
// plays an animated GIF's frames on its own timer, and keeps the file's bytes exactly as given.
// With a menu, right-click, the menu key and Shift+F10 open "复制图片" and "另存为…" (and
// "所有模板…" where it is offered). A picture read at run time drags out (picture_drag.h), and
// both ways hand it on as handed_picture.h says.

#include <functional>
#include <memory>

#include "backends/win32/picture_drag.h"
#include "backends/win32/windows_api.h"
#include "text/text.h"

namespace plakaru::platform::win32 {

class PictureBox {
public:
    virtual ~PictureBox() = default;

    // A child window of `parent` at `bounds` (parent client coordinates), control id `id`.
    static std::unique_ptr<PictureBox> Create(HWND parent, const RECT& bounds, int id, bool withMenu);

    [[nodiscard]] virtual HWND Window() const = 0;
    // Keeps the bytes and shows the picture when they hold a readable one within the decode
    // limits; otherwise shows nothing. The menu's items are enabled, and the picture drags out,
    // only while a picture shows. Forgets the file name.
    virtual void Show(const Bytes& picture) = 0;
    // Design-time artwork (a layout row's picture): shown and kept like a picture, but the
    // menu's items stay disabled for it, since no picture has been read yet. (A box without a
    // menu may treat it as any picture.)
    virtual void ShowArtwork(const Bytes& artwork) { Show(artwork); }
    [[nodiscard]] virtual const Bytes& Picture() const = 0;
    // "另存为…" was chosen.
    virtual void OnSaveAs(std::function<void()> handler) = 0;
    // The name (GBK, extension included) the picture shown leaves as a file under, dragged out
    // or copied; empty: it leaves as an image only.
    virtual void SetFileName(const Text& name) { (void)name; }
    // When a drag may start; without a gate, at once.
    virtual void SetDragGate(DragGate gate) { (void)gate; }
    // Adds "所有模板…" (Ctrl+T anywhere in the box's top-level window) to the menu, enabled
    // whatever the box shows; `handler` runs when it is chosen. A box without a menu ignores it.
    virtual void OfferAllTemplates(std::function<void()> handler) { (void)handler; }
};

// GDI+ for the process: started by the composition root (and tests) before any picture box.
class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    [[nodiscard]] bool Started() const { return token_ != 0; }

private:
    unsigned long long token_ = 0;
};

}  // namespace plakaru::platform::win32
