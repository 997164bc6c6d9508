#pragma once
// What the demo site answers to each request, apart from the HTTP transport.

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <mutex>
#include <variant>

#include "sign_lines.h"

namespace plakaru::demosite {

struct Request {
    bool isGet = true;
    QByteArray path;      // percent-encoded, without the query
    QByteArray query;     // percent-encoded, without the "?"
    QByteArray host;      // the Host header
    QByteArray cookie{};  // the Cookie header
};

// Status 405 always means that the site answers GET only.
struct Response {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QByteArray compatibility{};  // when set, sent as the X-UA-Compatible header
};

// The cookie a session template's make sets, and the sessions the site has given out.
inline constexpr char kSessionCookie[] = "plakaru_session";
class Sessions {
public:
    // A new session's token (hex); the oldest are forgotten past a bound.
    QByteArray Start();
    // Whether a Cookie header carries a session the site gave out.
    bool Carried(const QByteArray& cookieHeader) const;

private:
    static constexpr std::size_t kKept = 4096;
    mutable std::mutex mutex_;
    std::deque<QByteArray> tokens_;
};

struct SiteSettings {
    quint16 port = 0;     // the loopback port the site listens on
    QString versionFile;  // when set, a UTF-8 file whose content is the published version record
};

struct Template;

// A picture the site has agreed to paint: its template and its lines.
struct PictureOrder {
    const Template* tmpl = nullptr;
    SignLines lines;
};

class DemoSite {
public:
    explicit DemoSite(SiteSettings settings);

    Response Handle(const Request& request) const;

    // A request for a picture, checked: the picture to paint, or the answer to give instead
    // (an error, or a request that is not for a picture: null). Cheap; the painting is apart.
    std::variant<std::monostate, Response, PictureOrder> PictureRequest(const Request& request) const;
    // Paints the picture. Safe on any thread and on several at once.
    static Response Paint(const PictureOrder& order);

    // "http://host:port" for addresses in pages: the request's Host when it names this
    // machine's loopback with a port, else 127.0.0.1 and the port the site listens on.
    QString Origin(const QByteArray& host) const;

private:
    Response Catalogue(const QString& origin) const;
    Response VersionRecord(const QString& origin) const;

    SiteSettings settings_;
    QByteArray buttonPicture_;
    mutable Sessions sessions_;
};

}  // namespace plakaru::demosite
