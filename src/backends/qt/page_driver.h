#pragma once
// The page driver on Qt WebEngine: the DOM work of page_driver.js, run in the attached
// browser's page through an isolated script world.

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWebEngineView>
#include <chrono>
#include <functional>

#include "platform/event_loop.h"
#include "platform/page_driver.h"
#include "backends/qt/browser_registry.h"
#include "backends/qt/page_script.h"

class QJsonObject;

namespace plakaru::platform::qt {

class QtPageDriver final : public PageDriver {
public:
    // Called with the attached browser when a call has gone unanswered past its limit.
    using UnansweredHandler = std::function<void(QWebEngineView&)>;

    // `answerLimit` bounds every call: a page that does not answer by then gives the empty result.
    QtPageDriver(BrowserRegistry& browsers, EventLoop& events,
                 std::chrono::milliseconds answerLimit = std::chrono::seconds(5),
                 UnansweredHandler onUnanswered = {});

    AttachResult Attach(NativeHandle browser) override;
    bool SetInputValue(const Text& locator, const Text& value) override;
    bool ClickImage(const Text& locator) override;
    Text GetImageSrc(const Text& locator) override;

private:
    // Runs one call of the driver script on the attached page; invalid when there is no page
    // or no answer. While the page still owes the answer to an earlier call that outlived its
    // limit, a call gives up at once, unless `evenIfOwed`: the attach of the next generate or
    // read asks again, so a page that answers once more is driven once more.
    QVariant Call(const QJsonObject& call, bool evenIfOwed = false);

    BrowserRegistry& browsers_;
    EventLoop& events_;
    std::chrono::milliseconds answerLimit_;
    UnansweredHandler onUnanswered_;
    QString script_;
    QPointer<QWebEngineView> attached_;
    OwedAnswer owed_;
};

}  // namespace plakaru::platform::qt
