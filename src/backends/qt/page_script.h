#pragma once
// Runs a script in the page driver's isolated world and waits for its answer.

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <chrono>
#include <memory>

#include "platform/event_loop.h"
#include "text/text.h"

namespace plakaru::platform::qt {

struct PendingAnswer;

// The driver script (page_driver.js) as embedded; empty when the resource is missing.
QString ReadDriverScript();

// The driver script applied to one call. The call goes into the script as a JSON literal, which
// the script engine reads as data only: no text of the call can end the literal and become code.
QString DriverCallScript(const QString& driverScript, const QJsonObject& call);

// Texts of the core (GBK) as the script sees them, and back.
QString ToUnicode(const Text& text);
Text ToText(const QString& text);

// A call of the driver script that names an operation and a locator.
QJsonObject LocatorCall(const char* operation, const Text& locator);

// The last call that a page left unanswered past its limit, with the page and the renderer
// process that owe its answer. A renderer runs the calls one after another on the page's main
// thread, so while that answer is owed no later call can be answered before it.
class OwedAnswer {
public:
    // True while `page`, with the same renderer, still owes the answer.
    [[nodiscard]] bool Blocks(const QWebEnginePage& page) const;
    void Owe(std::shared_ptr<const PendingAnswer> answer, QWebEnginePage& page);
    void Clear() { answer_.reset(); }

private:
    std::shared_ptr<const PendingAnswer> answer_;
    QPointer<QWebEnginePage> page_;
    qint64 renderer_ = 0;
};

// The script's result, or an invalid QVariant when no answer came: the time limit passed, the
// renderer process died, the page went away, the script threw, or the program is ending.
// While waiting, the GUI thread keeps dispatching events, so other handlers may run nested.
// A call that outlives its limit is kept in `owed`; an answer clears it.
QVariant RunIsolatedScript(QWebEnginePage& page, const QString& script, std::chrono::milliseconds limit,
                           const EventLoop& events, OwedAnswer& owed);

}  // namespace plakaru::platform::qt
