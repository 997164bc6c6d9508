#pragma once
// The demo site on HTTP, listening on the loopback interface only.

#include <QString>
#include <functional>
#include <memory>

#include "site.h"

class QTcpServer;

namespace plakaru::demosite {

class HttpFrontend;

// Pictures painted at once; further picture requests wait for a free painter. Every other
// request is answered at once, also while all painters are busy.
inline constexpr int kPaintersAtOnce = 4;

// Runs on a painter's thread just before it paints (tests hold the painters with it).
using PaintHook = std::function<void()>;

class SiteServer {
public:
    // Listens on 127.0.0.1:`port` (0 picks a free port). Null, with the reason in `error`,
    // when the port cannot be had.
    static std::unique_ptr<SiteServer> Start(quint16 port, const QString& versionFile, QString& error,
                                             const PaintHook& beforePaint = {});
    ~SiteServer();

    quint16 Port() const { return port_; }

private:
    SiteServer(quint16 port, const QString& versionFile, const PaintHook& beforePaint);

    quint16 port_;
    DemoSite site_;
    std::unique_ptr<HttpFrontend> http_;
};

}  // namespace plakaru::demosite
