#pragma once
// Runs a script in the page driver's isolated world and waits for its answer.

#include <QString>
#include <QVariant>
#include <chrono>

#include "platform/event_loop.h"

class QWebEnginePage;

namespace plakaru::platform::qt {

// The script's result, or an invalid QVariant when no answer came: the time limit passed, the
// renderer process died, the page went away, the script threw, or the program is ending.
// While waiting, the GUI thread keeps dispatching events, so other handlers may run nested.
QVariant RunIsolatedScript(QWebEnginePage& page, const QString& script, std::chrono::milliseconds limit,
                           const EventLoop& events);

}  // namespace plakaru::platform::qt
