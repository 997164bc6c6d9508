#pragma once
// GBK texts at the widget boundary. A widget shows a QString; the GBK bytes it was given are
// kept next to it, and a read gives those bytes back unchanged for as long as the widget still
// shows what they were turned into. So texts round-trip byte for byte, even bytes that are not
// valid GBK; a text the user changed is read as the GBK form of what is shown now.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "text/text.h"

class QObject;

namespace plakaru::platform::qt {

// How a GBK text is shown: decoded, with "\r\n" line breaks as Qt's "\n".
QString ToDisplay(std::string_view gbk);
// The GBK form of a shown string. Multi-line edit boxes give their line breaks as "\r\n".
Text FromDisplay(const QString& shown, bool crlfLineBreaks = false);

QVariant RawBytes(const Text& gbk);

// The bytes kept in `raw` when `shown` is still ToDisplay(raw) (or `decorate(ToDisplay(raw))`),
// otherwise the GBK form of `shown`.
Text Recall(const QVariant& raw, const QString& shown, bool crlfLineBreaks = false,
            QString (*decorate)(const QString&) = nullptr);

// The same, for a widget: the bytes live in a dynamic property of the widget.
void Remember(QObject* widget, const Text& gbk);
Text Recall(const QObject* widget, const QString& shown, bool crlfLineBreaks = false,
            QString (*decorate)(const QString&) = nullptr);

}  // namespace plakaru::platform::qt
