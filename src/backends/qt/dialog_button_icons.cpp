#include "backends/qt/dialog_button_icons.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QStyleFactory>

#include "backends/qt/picture_decoding.h"

namespace plakaru::platform::qt {

namespace {

// The sizes Qt's common style gives the OK button's icon, each from a file of its own.
constexpr int kOkIconSizes[] = {16, 32, 128};

QString OkArtwork(int size) {
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-ok-%1.png").arg(size);
}

QIcon OkIconFromArtwork() {
    QIcon icon;
    for (const int size : kOkIconSizes) {
        QFile file(OkArtwork(size));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray data = file.readAll();
        const QImage image =
            FirstFrame(Bytes(std::string_view(data.constData(), static_cast<std::size_t>(data.size()))));
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// Qt's styles take a dialog button's icon from the desktop's icon theme first, where it has one.
bool ThemeGivesIcon(const QString& name) {
    return QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty() &&
           QIcon::hasThemeIcon(name);
}

}  // namespace

QIcon DialogButtonIcons::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                      const QWidget* widget) const {
    if (icon != SP_DialogOkButton || ThemeGivesIcon(QStringLiteral("dialog-ok")))
        return QProxyStyle::standardIcon(icon, option, widget);
    if (ok_.isNull()) ok_ = OkIconFromArtwork();
    return ok_.isNull() ? QProxyStyle::standardIcon(icon, option, widget) : ok_;
}

void UseDialogButtonIcons() {
    if (dynamic_cast<const DialogButtonIcons*>(QApplication::style()) != nullptr) return;
    // The same style again, by the name Qt chose it by (a -style argument or QT_STYLE_OVERRIDE
    // included): the proxy owns its base.
    QApplication::setStyle(new DialogButtonIcons(QStyleFactory::create(QApplication::style()->name())));
}

}  // namespace plakaru::platform::qt
