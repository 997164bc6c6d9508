#include "backends/qt/page_script.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>

#include "platform/gbk_codec.h"

namespace plakaru::platform::qt {

// Shared between a wait and its script's callback. The callback may run long after the wait
// has given up; by then `wait` is null, so the late answer lands here and touches nothing else.
struct PendingAnswer {
    bool arrived = false;
    QVariant value;
    QPointer<QEventLoop> wait;
};

QString ToUnicode(const Text& text) {
    return QString::fromStdString(GbkToUtf8(text.view()));
}

Text ToText(const QString& text) {
    return Text(Utf8ToGbk(text.toStdString()));
}

QJsonObject LocatorCall(const char* operation, const Text& locator) {
    return {{QStringLiteral("operation"), QString::fromLatin1(operation)},
            {QStringLiteral("locator"), ToUnicode(locator)}};
}

QString ReadDriverScript() {
    QFile file(QStringLiteral(":/plakaru/page_driver.js"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QString DriverCallScript(const QString& driverScript, const QJsonObject& call) {
    // Line and paragraph separators are escaped as well, since older engines take them for line
    // ends inside string literals.
    QString json = QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact));
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return QLatin1Char('(') + driverScript + QStringLiteral(")(") + json + QLatin1Char(')');
}

bool OwedAnswer::Blocks(const QWebEnginePage& page) const {
    return answer_ && !answer_->arrived && page_ == &page && page.renderProcessPid() == renderer_;
}

void OwedAnswer::Owe(std::shared_ptr<const PendingAnswer> answer, QWebEnginePage& page) {
    answer_ = std::move(answer);
    page_ = &page;
    renderer_ = page.renderProcessPid();
}

namespace {

constexpr std::chrono::milliseconds kEndingCheck{50};

}  // namespace

QVariant RunIsolatedScript(QWebEnginePage& page, const QString& script, std::chrono::milliseconds limit,
                           const EventLoop& events, OwedAnswer& owed) {
    // Without a live renderer process (it died, or never started) no answer can come.
    if (events.Ending() || page.renderProcessPid() == 0) return {};
    auto answer = std::make_shared<PendingAnswer>();
    QEventLoop wait;
    answer->wait = &wait;

    page.runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) {
        answer->arrived = true;
        answer->value = value;
        if (answer->wait) answer->wait->quit();
    });

    QPointer<QWebEnginePage> alive(&page);
    QObject::connect(&page, &QWebEnginePage::renderProcessTerminated, &wait, &QEventLoop::quit);
    QObject::connect(&page, &QObject::destroyed, &wait, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &wait, &QEventLoop::quit);
    deadline.start(limit);
    // The program may end from a handler that runs inside this wait.
    QTimer endingCheck;
    QObject::connect(&endingCheck, &QTimer::timeout, &wait, [&wait, &events] {
        if (events.Ending()) wait.quit();
    });
    endingCheck.start(kEndingCheck);

    if (!answer->arrived) wait.exec();
    answer->wait = nullptr;
    if (answer->arrived) {
        owed.Clear();
        return answer->value;
    }
    if (alive && alive->renderProcessPid() != 0) owed.Owe(answer, *alive);
    return {};
}

}  // namespace plakaru::platform::qt
