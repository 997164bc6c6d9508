#include "backends/qt/startup_reports.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace plakaru::platform::qt {
namespace {

// Notices that tell a user nothing: Qt's, written when XDG_RUNTIME_DIR is unset and the runtime
// folder is asked for, and the browser engine's, written because the program asks for no OpenGL
// (its browsers are never on screen and composite in software) and because the program opens
// the engine as a plugin once its first window is up (which wants no shared OpenGL context).
constexpr const char* kIdleNotices[] = {"QStandardPaths: XDG_RUNTIME_DIR not set",
                                        "No suitable graphics backend found",
                                        "Qt WebEngine seems to be initialized from a plugin"};

// Every report but the idle notices, formatted as Qt formats its own (QT_MESSAGE_PATTERN
// included). Qt itself ends the program after a fatal report.
void WithoutIdleNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    for (const char* notice : kIdleNotices) {
        if (message.startsWith(QLatin1String(notice))) return;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

}  // namespace

void QuietStartupReports() {
    // Rules set here give way to QT_LOGGING_RULES and QT_LOGGING_CONF.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.info=false\n"
                       "qt.webenginecontext.debug=false"));
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES")) return;
    qInstallMessageHandler(WithoutIdleNotices);
}

}  // namespace plakaru::platform::qt
