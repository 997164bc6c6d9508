#include "backends/qt/qt_message_boxes.h"

#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>

#include "backends/qt/control_factory.h"
#include "backends/qt/gbk_display.h"

namespace plakaru::platform::qt {

namespace {

// Draws a label's text without cutting it at the label's text area, so that the rows its face
// draws below its line box show in the margin kept for them.
class UncutText final : public QProxyStyle {
public:
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override {
        QProxyStyle::drawItemText(painter, rect, flags | Qt::TextDontClip, palette, enabled, text, role);
    }
};

}  // namespace

void QtMessageBoxes::Show(const Text& text, const Text& title) {
    if (events_.Ending()) return;
    UncutText uncut;  // outlives the box
    QMessageBox box(QMessageBox::NoIcon, ToDisplay(title.view()), ToDisplay(text.view()), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // The text's last line keeps what the face draws below its line box: the label grows by
    // those rows and draws its text into them. A plain label, as the system's boxes have, not
    // one whose text is selected with the mouse: such a label cuts its text at its text area.
    for (auto* label : box.findChildren<QLabel*>()) {
        if (label->text() != box.text()) continue;
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setStyle(&uncut);
        const QMargins margins = label->contentsMargins();
        label->setContentsMargins(margins.left(), margins.top(), margins.right(),
                                  margins.bottom() + DescentBeyondLine(label->font()));
    }
    box.exec();  // Quit leaves this loop too
}

}  // namespace plakaru::platform::qt
