#include "site_server.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>

namespace plakaru::demosite {

// Hands every request to the site and writes its response; no routing of its own.
class HttpFrontend final : public QAbstractHttpServer {
public:
    explicit HttpFrontend(const DemoSite& site) : site_(site) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        const QUrl url = request.url();
        const Request siteRequest{request.method() == QHttpServerRequest::Method::Get,
                                  url.path(QUrl::FullyEncoded).toLatin1(),
                                  url.query(QUrl::FullyEncoded).toLatin1(), request.value("Host")};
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
    const DemoSite& site_;
};

SiteServer::SiteServer(quint16 port, const QString& versionFile)
    : port_(port), site_(SiteSettings{port, versionFile}), http_(std::make_unique<HttpFrontend>(site_)) {}

SiteServer::~SiteServer() = default;

std::unique_ptr<SiteServer> SiteServer::Start(quint16 port, const QString& versionFile, QString& error) {
    auto listener = std::make_unique<QTcpServer>();
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(listener->errorString());
        return nullptr;
    }
    std::unique_ptr<SiteServer> server(new SiteServer(listener->serverPort(), versionFile));
    listener->setParent(server->http_.get());
    server->http_->bind(listener.release());
    return server;
}

}  // namespace plakaru::demosite
