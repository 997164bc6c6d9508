#pragma once
// The demo site on HTTP, listening on the loopback interface only.

#include <QString>
#include <memory>

#include "site.h"

class QTcpServer;

namespace plakaru::demosite {

class HttpFrontend;

class SiteServer {
public:
    // Listens on 127.0.0.1:`port` (0 picks a free port). Null, with the reason in `error`,
    // when the port cannot be had.
    static std::unique_ptr<SiteServer> Start(quint16 port, const QString& versionFile, QString& error);
    ~SiteServer();

    quint16 Port() const { return port_; }

private:
    SiteServer(quint16 port, const QString& versionFile);

    quint16 port_;
    DemoSite site_;
    std::unique_ptr<HttpFrontend> http_;
};

}  // namespace plakaru::demosite
