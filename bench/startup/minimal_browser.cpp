// The smallest program with the same browser engine and start page as plakaru: one window
// showing one browser view. Its memory is the yardstick for plakaru's.
// Usage: minimal_browser [address]   (default: the compiled-in generator home, as plakaru's)

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("minimal browser"));
    view.resize(424, 144);
    const QStringList arguments = QApplication::arguments();
    view.setUrl(QUrl(arguments.size() > 1 ? arguments[1] : QStringLiteral(PLAKARU_GENERATOR_HOME)));
    view.show();
    return QApplication::exec();
}
