#include "qt_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "platform/gbk_codec.h"

namespace plakaru::testing {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

QString Q(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

Text Gbk(std::string_view utf8) {
    return Text(platform::Utf8ToGbk(utf8));
}

QString ShownText(const QWidget* control) {
    const auto caption = [](QString text) { return text.replace(QStringLiteral("&&"), QStringLiteral("&")); };
    if (control->isWindow()) return control->windowTitle();
    if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (const auto* line = qobject_cast<const QLineEdit*>(control)) return line->text();
    if (const auto* multi = qobject_cast<const QTextEdit*>(control)) return multi->toPlainText();
    if (const auto* button = qobject_cast<const QPushButton*>(control)) return caption(button->text());
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) return caption(group->title());
    return {};
}

}  // namespace plakaru::testing
