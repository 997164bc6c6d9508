// plakaru-demo-site: the bundled generator site on the loopback interface.
//
//   plakaru-demo-site [--port N] [--version-file PATH] [--print-port] [--render-time MS]
//   plakaru-demo-site --version

#include <QCommandLineParser>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <optional>

#include "site_server.h"

namespace {

struct Options {
    quint16 port = PLAKARU_DEMO_SITE_DEFAULT_PORT;
    QString versionFile;
    bool printPort = false;
    int renderMs = 0;  // each picture takes at least this long, as a slow generator's does
};

// The options, or nothing after telling the user what is wrong.
std::optional<Options> ParseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The bundled generator site of Plakaru, on 127.0.0.1 only."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on; 0 picks a free one."),
                                  QStringLiteral("N"), QString::number(PLAKARU_DEMO_SITE_DEFAULT_PORT));
    const QCommandLineOption versionFile(
        QStringLiteral("version-file"),
        QStringLiteral("UTF-8 file whose content is published as the version record, "
                       "read again on every request."),
        QStringLiteral("PATH"));
    const QCommandLineOption printPort(
        QStringLiteral("print-port"), QStringLiteral("Print the port on standard output as the first line."));
    const QCommandLineOption renderTime(
        QStringLiteral("render-time"),
        QStringLiteral("Each picture takes at least MS milliseconds to make, as on a slow generator."),
        QStringLiteral("MS"), QStringLiteral("0"));
    parser.addOptions({port, versionFile, printPort, renderTime});
    parser.process(app);
    bool valid = false;
    const uint number = parser.value(port).toUInt(&valid);
    if (!valid || number > 65535) {
        std::fprintf(stderr, "plakaru-demo-site: --port wants a number from 0 to 65535\n");
        return std::nullopt;
    }
    const uint renderMs = parser.value(renderTime).toUInt(&valid);
    if (!valid || renderMs > 60000) {
        std::fprintf(stderr, "plakaru-demo-site: --render-time wants milliseconds from 0 to 60000\n");
        return std::nullopt;
    }
    return Options{static_cast<quint16>(number), parser.value(versionFile), parser.isSet(printPort),
                   static_cast<int>(renderMs)};
}

}  // namespace

int main(int argc, char* argv[]) {
    // `plakaru-demo-site --version` answers before anything of Qt starts.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("plakaru-demo-site %s\n", PLAKARU_VERSION);
        return 0;
    }
    // Painting text needs a platform plugin; the site has no windows, so none is needed on screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("plakaru-demo-site"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PLAKARU_VERSION));
    const std::optional<Options> options = ParseOptions(app);
    if (!options) return 2;
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC"))) {
        std::fprintf(stderr,
                     "plakaru-demo-site: font \"Noto Sans CJK SC\" not found; Chinese lines may not show\n");
    }
    QString error;
    // A slow generator: the painter waits before it paints, on its own thread, so that other
    // painters and every other request go on meanwhile.
    plakaru::demosite::PaintHook slowPainting;
    if (options->renderMs > 0) {
        slowPainting = [ms = options->renderMs] { QThread::msleep(static_cast<unsigned long>(ms)); };
    }
    const auto server =
        plakaru::demosite::SiteServer::Start(options->port, options->versionFile, error, slowPainting);
    if (!server) {
        std::fprintf(stderr, "plakaru-demo-site: %s\n", qPrintable(error));
        return 1;
    }
    if (options->printPort) {
        std::printf("%u\n", server->Port());
    } else {
        std::printf("Serving the demo site at http://127.0.0.1:%u/\n", server->Port());
    }
    std::fflush(stdout);
    return QGuiApplication::exec();
}
