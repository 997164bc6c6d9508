/*
 * Turns the browser engine's callbacks into plain calls for the tests: each wait runs the Qt event
 * loop until a callback has set its flag or 30 seconds have passed. The held-response server lives
 * in the same event loop, so it takes connections only while something is waiting there.
 */
#include "page_driver_fixture.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtTest/QTest>
#include <memory>

#include "platform/gbk_codec.h"

namespace plakaru::platform::qt::testing {

namespace {

constexpr int kLoadLimitMs = 30000;

}  // namespace

QString FixturePage(const std::string& body) {
    return QString::fromStdString(
        "<!doctype html><html><head><meta charset='utf-8'>"
        "<script>var log = []; function record(x) { log.push(x); }</script></head><body>" +
        body + "</body></html>");
}

namespace {

// Starts a load with `start` and waits until the page has finished loading.
template <typename Start>
::testing::AssertionResult WaitForLoad(QWebEngineView& view, Start start) {
    // -1 while loading, then 1 or 0 for the outcome. The signal is connected before start() so
    // that a quick end is not missed.
    auto finished = std::make_shared<int>(-1);
    const auto connection = QObject::connect(view.page(), &QWebEnginePage::loadFinished,
                                             [finished](bool ok) { *finished = ok ? 1 : 0; });
    start();
    const bool done = QTest::qWaitFor([&] { return *finished >= 0; }, kLoadLimitMs);
    QObject::disconnect(connection);
    if (!done) return ::testing::AssertionFailure() << "the page did not finish loading";
    if (*finished == 0) return ::testing::AssertionFailure() << "the page failed to load";
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult Load(QWebEngineView& view, const QString& html) {
    return WaitForLoad(view, [&] { view.setHtml(html, QUrl(kFixtureUrl)); });
}

::testing::AssertionResult LoadUrl(QWebEngineView& view, const QUrl& url) {
    return WaitForLoad(view, [&] { view.load(url); });
}

QVariant EvaluateInPage(QWebEngineView& view, const QString& expression, quint32 world) {
    // Shared with the callback, which may still run after a timeout has ended this function. A
    // timeout fails the test but goes on, giving an invalid QVariant.
    auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    view.page()->runJavaScript(expression, world, [answer](const QVariant& value) {
        *answer = {true, value};
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->first; }, kLoadLimitMs)) << "no answer from the page";
    return answer->second;
}

Text Gbk(const std::string& utf8) {
    return Text(Utf8ToGbk(utf8));
}

HeldResponseServer::HeldResponseServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection,
                     [this] { held_ = server_.nextPendingConnection(); });
}

bool HeldResponseServer::WaitForRequest() {
    return QTest::qWaitFor([this] { return held_ && held_->bytesAvailable() > 0; }, kLoadLimitMs);
}

void HeldResponseServer::Release() {
    // Without a connection there is nothing to answer. The fixture pages have another origin than
    // this server, hence the header that lets them read the reply.
    if (!held_) return;
    held_->write(
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nAccess-Control-Allow-Origin: *\r\n"
        "Connection: close\r\n\r\nok");
    held_->flush();
    held_->disconnectFromHost();
}

}  // namespace plakaru::platform::qt::testing
