#include "qt_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include "platform/gbk_codec.h"

namespace plakaru::testing {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        // Checked after the condition, so one that came true during the last wait still counts,
        // and a zero limit still tests it once.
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

}  // namespace plakaru::testing
