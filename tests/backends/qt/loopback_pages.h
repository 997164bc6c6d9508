#pragma once
// A small web server on loopback for the browser tests: answers fixed responses by path and
// records every path it was asked for, in order.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QList>
#include <map>

namespace plakaru::testing {

class LoopbackPages {
public:
    LoopbackPages();

    // `head` is the status line and headers (without the blank line); the body follows them.
    void Respond(const QString& path, const QByteArray& head, const QByteArray& body = {});
    // A 200 answer with the given type.
    void Serve(const QString& path, const QByteArray& body,
               const QByteArray& contentType = "text/html; charset=utf-8");

    // Requests for a held path wait, unanswered, until it is let go: a slow picture.
    void Hold(const QString& path);
    void LetGo(const QString& path);

    [[nodiscard]] QString Url(const QString& path) const;
    [[nodiscard]] quint16 Port() const { return server_.serverPort(); }
    [[nodiscard]] const QStringList& Requested() const { return requested_; }

private:
    void Answer(class QTcpSocket* socket);
    void Send(class QTcpSocket* socket, const QString& path);

    QTcpServer server_;
    std::map<QString, QByteArray> responses_;
    std::map<QString, QList<class QTcpSocket*>> held_;  // held paths, with the requests waiting
    QStringList requested_;
};

}  // namespace plakaru::testing
