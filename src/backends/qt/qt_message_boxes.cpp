#include "backends/qt/qt_message_boxes.h"

#include <QMessageBox>

#include "backends/qt/gbk_display.h"

namespace plakaru::platform::qt {

void QtMessageBoxes::Show(const Text& text, const Text& title) {
    if (events_.Ending()) return;
    QMessageBox box(QMessageBox::NoIcon, ToDisplay(title.view()), ToDisplay(text.view()), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();  // Quit leaves this loop too
}

}  // namespace plakaru::platform::qt
