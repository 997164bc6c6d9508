#pragma once
// Dragging a picture out of a widget: the left button pressed, then the pointer moved past the
// system's drag distance, starts a drag that carries the picture as handed_picture.h says, and
// shows the picture (scaled down) under the pointer.
//
// Qt runs a drag in an event loop of its own until the drop. Started inside one of the
// program's waits (the loading wait of 生成, a download), that loop would hold the wait until
// the drop. So a drag starts only when the gate says the program runs no wait; until then it
// stays pending, for as long as the button is held, and the waits and timers go on. It starts
// from the application's own event, never inside the widget's: a window destroyed during the
// drag takes its widgets with it.

#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

#include "backends/qt/handed_picture.h"

class QMouseEvent;

namespace plakaru::platform::qt {

// True when a drag may start now; see QtEventLoop::RunsNoWait.
using DragGate = std::function<bool()>;

class PictureDrag {
public:
    // What to drag from a point of the widget; none: nothing there to drag.
    using Picture = std::function<std::optional<HandedPicture>(QPoint)>;

    explicit PictureDrag(Picture picture) : picture_(std::move(picture)) {}
    ~PictureDrag() { Released(); }
    PictureDrag(const PictureDrag&) = delete;
    PictureDrag& operator=(const PictureDrag&) = delete;

    // Without a gate a drag starts at the next event pass.
    void SetGate(DragGate gate) { gate_ = std::move(gate); }

    // The widget's mouse events. Moved is true when the move begins a drag: the widget then
    // leaves it alone.
    void Pressed(const QMouseEvent& event);
    bool Moved(const QMouseEvent& event);
    void Released();

private:
    Picture picture_;
    DragGate gate_;
    std::optional<QPoint> pressedAt_;
    // Shared with the pending drag: false once the button was let go or the widget is gone.
    std::shared_ptr<bool> wanted_;
};

}  // namespace plakaru::platform::qt
