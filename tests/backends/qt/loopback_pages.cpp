#include "loopback_pages.h"

#include <QTcpSocket>

namespace plakaru::testing {

LoopbackPages::LoopbackPages() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void LoopbackPages::Respond(const QString& path, const QByteArray& head, const QByteArray& body) {
    responses_[path] = head + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                       "\r\nConnection: close\r\n\r\n" + body;
}

void LoopbackPages::Serve(const QString& path, const QByteArray& body, const QByteArray& contentType) {
    Respond(path, "HTTP/1.1 200 OK\r\nContent-Type: " + contentType, body);
}

QString LoopbackPages::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
}

// One request per connection: the answer closes it.
void LoopbackPages::Answer(QTcpSocket* socket) {
    if (socket->property("answered").toBool() || !socket->peek(1 << 16).contains("\r\n\r\n")) return;
    socket->setProperty("answered", true);
    const QList<QByteArray> requestLine = socket->readLine().trimmed().split(' ');
    const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
    requested_ << path;
    if (const auto held = held_.find(path); held != held_.end()) {
        held->second << socket;
        return;
    }
    Send(socket, path);
}

void LoopbackPages::Hold(const QString& path) {
    held_[path];
}

void LoopbackPages::LetGo(const QString& path) {
    const auto held = held_.find(path);
    if (held == held_.end()) return;
    const QList<QTcpSocket*> waiting = held->second;
    held_.erase(held);
    for (QTcpSocket* socket : waiting) Send(socket, path);
}

void LoopbackPages::Send(QTcpSocket* socket, const QString& path) {
    auto it = responses_.find(path);
    socket->write(
        it != responses_.end()
            ? it->second
            : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
    socket->disconnectFromHost();
}

}  // namespace plakaru::testing
