#include "backends/qt/caption_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace plakaru::platform::qt {

void CaptionButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStringList lines = option.text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();  // a closing line break adds no line
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const int pixels = font().pixelSize() > 0 ? font().pixelSize() : fontMetrics().height();
    const int lineHeight = std::min(fontMetrics().height(), pixels + 2);
    int top = (height() - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const QString& line : lines) {
        const QRect box(0, top, width(), lineHeight);
        style()->drawItemText(&painter, box, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip,
                              palette(), isEnabled(), line, QPalette::ButtonText);
        top += lineHeight;
    }
}

}  // namespace plakaru::platform::qt
