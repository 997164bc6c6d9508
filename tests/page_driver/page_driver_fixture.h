#pragma once
// A browser view registered like the form's, pages loaded from HTML fixtures, and an event
// loop whose only part the driver uses is Ending().

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>
#include <string>

#include "platform/event_loop.h"
#include "backends/qt/browser_registry.h"
#include "backends/qt/page_driver.h"

namespace plakaru::platform::qt::testing {

class EndingOnlyEventLoop : public EventLoop {
public:
    bool ending = false;
    void ProcessPendingEvents() override {}
    std::unique_ptr<WaitableTimer> CreateWaitableTimer() override { return nullptr; }
    WaitResult WaitForTimerOrInput(WaitableTimer&) override { return WaitResult::Failed; }
    void WaitForInput(std::chrono::milliseconds) override {}
    int Run() override { return 0; }
    void Quit(int) override { ending = true; }
    [[nodiscard]] bool Ending() const override { return ending; }
};

// The fixture's origin. Nothing listens on port 1, so the images of the fixtures fail at once.
inline const QString kFixtureUrl = QStringLiteral("http://127.0.0.1:1/fixture/page.html");

// Wraps a body in a page that gives it record(x), which appends x to the page's `log`.
QString FixturePage(const std::string& body);

// Loads the page into the view and waits until it has finished loading.
::testing::AssertionResult Load(QWebEngineView& view, const QString& html);

// Loads an address into the view and waits until it has finished loading.
::testing::AssertionResult LoadUrl(QWebEngineView& view, const QUrl& url);

// Runs an expression in the page's own script world (or another) and gives its value.
QVariant EvaluateInPage(QWebEngineView& view, const QString& expression, quint32 world = 0);

// UTF-8 to the program's GBK text.
Text Gbk(const std::string& utf8);

// Accepts one HTTP request and holds back the answer until Release: a page that asks for it
// synchronously keeps its renderer busy until then.
class HeldResponseServer {
public:
    HeldResponseServer();
    [[nodiscard]] quint16 Port() const { return server_.serverPort(); }
    [[nodiscard]] bool WaitForRequest();
    void Release();

private:
    QTcpServer server_;
    QPointer<QTcpSocket> held_;
};

}  // namespace plakaru::platform::qt::testing
