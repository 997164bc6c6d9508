#include "backends/qt/gbk_display.h"

#include <QObject>
#include <algorithm>

#include "platform/gbk_codec.h"

namespace plakaru::platform::qt {

namespace {

constexpr const char* kRawProperty = "plakaruGbk";

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ASCII without a CR is shown as itself and reads back as itself.
bool ShowsAsItself(std::string_view gbk) {
    return IsAscii(gbk) && gbk.find('\r') == std::string_view::npos;
}

}  // namespace

QString ToDisplay(std::string_view gbk) {
    const auto size = static_cast<qsizetype>(gbk.size());
    // ASCII reads the same in GBK and Latin-1, and Latin-1 needs no converter.
    QString shown =
        IsAscii(gbk) ? QString::fromLatin1(gbk.data(), size) : QString::fromStdString(GbkToUtf8(gbk));
    // No byte of a multi-byte GBK character is a CR, so only a CR byte of the text shows as one.
    if (gbk.find('\r') != std::string_view::npos) shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

Text FromDisplay(const QString& shown, bool crlfLineBreaks) {
    QString text = shown;
    if (crlfLineBreaks) text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return Text(Utf8ToGbk(text.toStdString()));
}

Shown Show(std::string_view gbk) {
    if (ShowsAsItself(gbk)) return {ToDisplay(gbk), QByteArray()};
    return {ToDisplay(gbk), QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size()))};
}

Shown LastShown::Of(std::string_view gbk) {
    if (ShowsAsItself(gbk)) return Show(gbk);  // cheaper to show again than to compare
    if (gbk != gbk_) {
        shown_ = Show(gbk);
        gbk_.assign(gbk);
    }
    return shown_;
}

Text Recall(const QVariant& raw, const QString& shown, bool crlfLineBreaks,
            QString (*decorate)(const QString&)) {
    if (raw.isValid()) {
        const QByteArray bytes = raw.toByteArray();
        const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        const QString expected = decorate ? decorate(ToDisplay(view)) : ToDisplay(view);
        if (expected == shown) return Text(view);
    }
    return FromDisplay(shown, crlfLineBreaks);
}

void Remember(QObject* widget, const Text& gbk) {
    widget->setProperty(kRawProperty, QByteArray(gbk.c_str(), static_cast<qsizetype>(gbk.size())));
}

Text Recall(const QObject* widget, const QString& shown, bool crlfLineBreaks,
            QString (*decorate)(const QString&)) {
    return Recall(widget->property(kRawProperty), shown, crlfLineBreaks, decorate);
}

}  // namespace plakaru::platform::qt
