#pragma once
// GBK texts at the widget boundary. A widget shows a QString; the GBK bytes it was given are
// kept next to it, and a read gives those bytes back unchanged for as long as the widget still
// shows what they were turned into. So texts round-trip byte for byte, even bytes that are not
// valid GBK; a text the user changed is read as the GBK form of what is shown now.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <string>

#include "text/text.h"

class QObject;

namespace plakaru::platform::qt {

// How a GBK text is shown: decoded, with "\r\n" line breaks as Qt's "\n".
QString ToDisplay(std::string_view gbk);
// The GBK form of a shown string. Multi-line edit boxes give their line breaks as "\r\n".
Text FromDisplay(const QString& shown, bool crlfLineBreaks = false);

// A text as a control shows it, with the bytes to keep beside it. `raw` is null when the shown
// string reads back as the same bytes by itself (ASCII without a CR), so nothing need be kept.
struct Shown {
    QString text;
    QByteArray raw;
};
Shown Show(std::string_view gbk);

// The Shown form of the last text that needed a conversion. A text read back from one control
// and put into the next (a catalogue title from the list into the combo box) is then converted
// once, and both controls share its strings.
class LastShown {
public:
    Shown Of(std::string_view gbk);

private:
    std::string gbk_;
    Shown shown_;
};

// The bytes kept in `raw` when `shown` is still ToDisplay(raw) (or `decorate(ToDisplay(raw))`),
// otherwise the GBK form of `shown`.
Text Recall(const QVariant& raw, const QString& shown, bool crlfLineBreaks = false,
            QString (*decorate)(const QString&) = nullptr);

// The same, for a widget: the bytes live in a dynamic property of the widget.
void Remember(QObject* widget, const Text& gbk);
Text Recall(const QObject* widget, const QString& shown, bool crlfLineBreaks = false,
            QString (*decorate)(const QString&) = nullptr);

}  // namespace plakaru::platform::qt
