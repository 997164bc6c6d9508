#include "site_server.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace plakaru::demosite {

namespace {

QByteArray ReasonPhrase(int status) {
    return status == 200 ? "OK" : "Internal Server Error";
}

// The head of a painted picture's answer, as the responder writes it for the others.
QByteArray Head(const Response& response) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonPhrase(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    head += "Cache-Control: no-cache\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    return head;
}

}  // namespace

// Hands every request to the site and writes its response; no routing of its own. Pictures are
// painted on a pool of threads, so that one painting holds up no other request.
class HttpFrontend final : public QAbstractHttpServer {
public:
    HttpFrontend(const DemoSite& site, const PaintHook& beforePaint)
        : site_(site), beforePaint_(beforePaint) {
        painters_.setMaxThreadCount(kPaintersAtOnce);
    }
    ~HttpFrontend() override { painters_.waitForDone(); }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        const QUrl url = request.url();
        const Request siteRequest{
            request.method() == QHttpServerRequest::Method::Get, url.path(QUrl::FullyEncoded).toLatin1(),
            url.query(QUrl::FullyEncoded).toLatin1(), request.value("Host"), request.value("Cookie")};
        auto picture = site_.PictureRequest(siteRequest);
        if (auto* order = std::get_if<PictureOrder>(&picture)) {
            PaintLater(std::move(*order), socket);
            return true;
        }
        const Response response = site_.Handle(siteRequest);
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
        responder.writeHeader("Content-Type", response.contentType);
        responder.writeHeader("Cache-Control", "no-cache");
        if (response.status == 405) responder.writeHeader("Allow", "GET");
        if (!response.compatibility.isEmpty())
            responder.writeHeader("X-UA-Compatible", response.compatibility);
        // A reply to HEAD carries no body, but its Content-Length still tells the full length.
        responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
        responder.writeBody(request.method() == QHttpServerRequest::Method::Head ? QByteArray()
                                                                                 : response.body);
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}  // every request is handled above

private:
    // Paints on the pool and answers on this thread, unless the client has gone meanwhile.
    void PaintLater(PictureOrder order, QTcpSocket* socket) {
        QPointer<QTcpSocket> client(socket);
        QPointer<HttpFrontend> self(this);
        painters_.start([this, self, client, order = std::move(order)] {
            if (beforePaint_) beforePaint_();
            Response response = DemoSite::Paint(order);
            QMetaObject::invokeMethod(
                self.data(),
                [client, response = std::move(response)] {
                    if (client.isNull() || client->state() != QAbstractSocket::ConnectedState) return;
                    client->write(Head(response) + response.body);
                },
                Qt::QueuedConnection);
        });
    }

    const DemoSite& site_;
    PaintHook beforePaint_;
    QThreadPool painters_;
};

SiteServer::SiteServer(quint16 port, const QString& versionFile, const PaintHook& beforePaint)
    : port_(port),
      site_(SiteSettings{port, versionFile}),
      http_(std::make_unique<HttpFrontend>(site_, beforePaint)) {}

SiteServer::~SiteServer() = default;

std::unique_ptr<SiteServer> SiteServer::Start(quint16 port, const QString& versionFile, QString& error,
                                              const PaintHook& beforePaint) {
    auto listener = std::make_unique<QTcpServer>();
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(listener->errorString());
        return nullptr;
    }
    std::unique_ptr<SiteServer> server(new SiteServer(listener->serverPort(), versionFile, beforePaint));
    listener->setParent(server->http_.get());
    server->http_->bind(listener.release());
    return server;
}

}  // namespace plakaru::demosite
