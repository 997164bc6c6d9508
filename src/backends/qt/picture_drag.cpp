#include "backends/qt/picture_drag.h"

#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

namespace plakaru::platform::qt {

namespace {

constexpr int kRetryMs = 30;
constexpr int kDragImageSide = 160;  // the picture under the pointer, scaled down to fit

void Start(const HandedPicture& picture) {
    // The application is the drag's source: it outlives every window. Qt deletes the drag
    // itself once it is over.
    auto* drag = new QDrag(QCoreApplication::instance());
    drag->setMimeData(HandedPictureData(picture, HandedTo::Drag));
    if (!picture.frame.isNull()) {
        const QImage& frame = picture.frame;
        const QImage shown =
            frame.width() > kDragImageSide || frame.height() > kDragImageSide
                ? frame.scaled(kDragImageSide, kDragImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : frame;
        drag->setPixmap(QPixmap::fromImage(shown));
        drag->setHotSpot(QPoint(shown.width() / 2, shown.height() / 2));
    }
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// Starts the drag at an event pass of the application's when no wait runs and the button is
// still held; looks again a little later while a wait runs.
void StartWhenFree(HandedPicture picture, DragGate gate, std::shared_ptr<bool> wanted, int delayMs) {
    QTimer::singleShot(
        delayMs, QCoreApplication::instance(),
        [picture = std::move(picture), gate = std::move(gate), wanted = std::move(wanted)]() mutable {
            if (!*wanted || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
            if (gate && !gate()) {
                StartWhenFree(std::move(picture), std::move(gate), std::move(wanted), kRetryMs);
                return;
            }
            *wanted = false;
            Start(picture);
        });
}

}  // namespace

void PictureDrag::Pressed(const QMouseEvent& event) {
    Released();
    if (event.button() == Qt::LeftButton) pressedAt_ = event.position().toPoint();
}

bool PictureDrag::Moved(const QMouseEvent& event) {
    if (!pressedAt_ || !(event.buttons() & Qt::LeftButton)) return false;
    if ((event.position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return false;
    std::optional<HandedPicture> picture = picture_(*pressedAt_);
    pressedAt_.reset();
    if (!picture) return false;  // nothing to drag: the widget handles the move as ever
    wanted_ = std::make_shared<bool>(true);
    StartWhenFree(std::move(*picture), gate_, wanted_, 0);
    return true;
}

void PictureDrag::Released() {
    pressedAt_.reset();
    if (wanted_) *wanted_ = false;
    wanted_.reset();
}

}  // namespace plakaru::platform::qt
