#pragma once
// The OK button's icon of the message boxes, read by the decoder its artwork names.
//
// Qt's styles make that icon from the file names of their own artwork, and an image reader
// given a file name loads every installed image plugin (with libtiff, libwebp, libmng, ...) to
// ask each whether it reads the file before it takes its own PNG decoder: about 5 ms before the
// first message box shows, and 1.4 MiB that stays mapped for the whole run. The same artwork,
// read by the PNG decoder named, is the same icon.

#include <QIcon>
#include <QProxyStyle>

namespace plakaru::platform::qt {

// The style it is given, with the OK button's icon answered from Qt's artwork read by name. An
// icon theme of the desktop that has the icon ("dialog-ok") still gives it, as in Qt's styles.
class DialogButtonIcons final : public QProxyStyle {
public:
    explicit DialogButtonIcons(QStyle* base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;

private:
    mutable QIcon ok_;  // made when first asked for
};

// Makes the application's style (the one Qt chose for the run) the base of DialogButtonIcons.
// Call once the application exists, before the first window.
void UseDialogButtonIcons();

}  // namespace plakaru::platform::qt
