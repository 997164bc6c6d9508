#include "platform/qt/gbk_display.h"

#include <QObject>

#include "platform/linux/gbk_codec.h"

namespace plakaru::platform::qt {

namespace {
constexpr const char* kRawProperty = "plakaruGbk";
}

QString ToDisplay(std::string_view gbk) {
    QString shown = QString::fromStdString(GbkToUtf8(gbk));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

Text FromDisplay(const QString& shown, bool crlfLineBreaks) {
    QString text = shown;
    if (crlfLineBreaks) text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return Text(Utf8ToGbk(text.toStdString()));
}

QVariant RawBytes(const Text& gbk) { return QByteArray(gbk.c_str(), static_cast<qsizetype>(gbk.size())); }

Text Recall(const QVariant& raw, const QString& shown, bool crlfLineBreaks, QString (*decorate)(const QString&)) {
    if (raw.isValid()) {
        const QByteArray bytes = raw.toByteArray();
        const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        const QString expected = decorate ? decorate(ToDisplay(view)) : ToDisplay(view);
        if (expected == shown) return Text(view);
    }
    return FromDisplay(shown, crlfLineBreaks);
}

void Remember(QObject* widget, const Text& gbk) { widget->setProperty(kRawProperty, RawBytes(gbk)); }

Text Recall(const QObject* widget, const QString& shown, bool crlfLineBreaks, QString (*decorate)(const QString&)) {
    return Recall(widget->property(kRawProperty), shown, crlfLineBreaks, decorate);
}

}  // namespace plakaru::platform::qt
