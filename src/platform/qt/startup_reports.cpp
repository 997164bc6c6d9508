#include "platform/qt/startup_reports.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace plakaru::platform::qt {
namespace {

// Qt's notice, written when XDG_RUNTIME_DIR is unset and the runtime folder is asked for.
constexpr char kRuntimeDirNotice[] = "QStandardPaths: XDG_RUNTIME_DIR not set";

// Every report but the runtime-folder notice, formatted as Qt formats its own (QT_MESSAGE_PATTERN
// included). Qt itself ends the program after a fatal report.
void WithoutRuntimeDirNotice(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String(kRuntimeDirNotice))) return;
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
    qInstallMessageHandler(WithoutRuntimeDirNotice);
}

}  // namespace plakaru::platform::qt
