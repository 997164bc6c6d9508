#pragma once
// Dragging a picture out of a window: the left button pressed on a picture, then the pointer
// moved past the system's drag distance (SM_CXDRAG, SM_CYDRAG on either side of the press),
// starts an OLE drag (DoDragDrop) that carries the picture as handed_picture.h says, copies
// only, and shows the picture under the pointer through the shell's drag image helper where the
// system has one.
//
// DoDragDrop runs a loop of its own until the drop. Started inside one of the program's waits
// (the loading wait of 生成, a download), that loop would hold the wait until the drop. So a
// drag starts only when the gate says the program runs no wait; until then it stays pending,
// with the mouse held by the window, for as long as the button is held, and the waits and
// timers go on. Once it runs, the loop dispatches the window messages beneath it, so the page
// timer, the reads and the downloads go on during the drag too.

#include <functional>
#include <optional>

#include "backends/win32/handed_picture.h"
#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {

// True when a drag may start now; see Win32EventLoop::RunsNoWait.
using DragGate = std::function<bool()>;

// Runs one drag of the picture until its drop or its cancel: its file written into our cache
// (HandedFilesFolder) first. Does nothing for a picture without pixels.
void DragPicture(const HandedPicture& picture);

// True when `to` lies past the system's drag distance from `from`.
bool PastDragDistance(POINT from, POINT to);

// The drag of one window: its press, its move and a drag that waits for the program's wait to
// end. The window hands it its mouse messages and the timer `retryTimer` (an id of the window's
// own timers).
class PictureDrag {
public:
    explicit PictureDrag(UINT_PTR retryTimer) : retryTimer_(retryTimer) {}
    ~PictureDrag() = default;
    PictureDrag(const PictureDrag&) = delete;
    PictureDrag& operator=(const PictureDrag&) = delete;

    // Without a gate a drag starts at once.
    void SetGate(DragGate gate) { gate_ = std::move(gate); }

    // The left button went down at `point` (client coordinates) on something the window may
    // drag: the window takes the mouse, so that the moves and the release come to it.
    void Pressed(HWND window, POINT point);
    // The pointer moved with the button held. True when the move went past the drag distance
    // from the press and `picture` gave a picture: its drag is about to begin (see Begin).
    bool Moved(HWND window, POINT point, const std::function<std::optional<HandedPicture>()>& picture);
    // Begins the drag of `picture` from the window's retry timer, at once when the gate lets
    // it, or as soon as it does while the button is held; the window holds the mouse meanwhile.
    void Begin(HWND window, HandedPicture picture);
    // The window's messages a drag hears: the release of the button and the loss of the mouse
    // end a press or a waiting drag (the window handles them as ever besides); the retry timer
    // is the drag's own. True for the timer, which the window then leaves alone; the window may
    // be gone by then.
    bool Handle(HWND window, UINT message, WPARAM wParam);
    // Forgets the press and any waiting drag, and lets the mouse go.
    void Cancel(HWND window);

private:
    static constexpr UINT kRetryMs = 30;

    void StartNow(HWND window);

    UINT_PTR retryTimer_;
    DragGate gate_;
    std::optional<POINT> pressedAt_;
    std::optional<HandedPicture> waiting_;
};

}  // namespace plakaru::platform::win32
