#include "backends/qt/browser_cookies.h"

#include <QDateTime>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <algorithm>

namespace plakaru::platform::qt {

namespace {

bool FitsLine(const QByteArray& field) {
    return std::none_of(field.begin(), field.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace

std::string CookieFileLine(const QNetworkCookie& cookie) {
    const QByteArray domain = cookie.domain().toUtf8();
    const QByteArray path = cookie.path().isEmpty() ? QByteArray("/") : cookie.path().toUtf8();
    if (domain.isEmpty() || cookie.name().isEmpty()) return {};
    for (const QByteArray& field : {domain, path, cookie.name(), cookie.value()}) {
        if (!FitsLine(field)) return {};
    }
    // A domain cookie is written with its leading dot and reaches the domain's hosts; a cookie
    // without one was set for its host only. A session cookie has no expiry (0).
    const bool subdomains = domain.startsWith('.');
    const qint64 expiry = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
    QByteArray line = cookie.isHttpOnly() ? "#HttpOnly_" + domain : domain;
    line += '\t' + QByteArray(subdomains ? "TRUE" : "FALSE") + '\t' + path + '\t' +
            QByteArray(cookie.isSecure() ? "TRUE" : "FALSE") + '\t' + QByteArray::number(expiry) + '\t' +
            cookie.name() + '\t' + cookie.value();
    return line.toStdString();
}

void BrowserCookies::Watch(QWebEngineProfile& profile) {
    QWebEngineCookieStore* store = profile.cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this, store](const QNetworkCookie& cookie) {
        Remove(store, cookie);
        cookies_.push_back({store, cookie});
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this, store](const QNetworkCookie& cookie) { Remove(store, cookie); });
    connect(store, &QObject::destroyed, this, [this, store] {
        std::erase_if(cookies_, [store](const Kept& kept) { return kept.store == store; });
    });
}

void BrowserCookies::Remove(const QObject* store, const QNetworkCookie& cookie) {
    std::erase_if(cookies_, [&](const Kept& kept) {
        return kept.store == store && kept.cookie.hasSameIdentifier(cookie);
    });
}

std::vector<std::string> BrowserCookies::CookieFileLines() const {
    std::vector<std::string> lines;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Kept& kept : cookies_) {
        if (!kept.cookie.isSessionCookie() && kept.cookie.expirationDate() <= now) continue;
        if (std::string line = CookieFileLine(kept.cookie); !line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace plakaru::platform::qt
