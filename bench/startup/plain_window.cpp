// The floor for the start-up benchmark: the smallest Qt Widgets program showing one plain
// window of the loading window's size (156 x 18), without a frame. Nothing can come up faster
// with the same toolkit.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("plain window"));
    window.setFixedSize(156, 18);
    window.show();
    return QApplication::exec();
}
