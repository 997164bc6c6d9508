#pragma once
// A tiny HTTP client for the site tests, on QNetworkAccessManager; loopback addresses only.

#include <QByteArray>
#include <QUrl>

namespace plakaru::demosite::test {

struct HttpReply {
    int status = 0;  // 0 when no answer came within the time limit
    QByteArray contentType;
    QByteArray allow;
    QByteArray body;
    QByteArray compatibility;  // the X-UA-Compatible header
};

// Sends one request with `method` (and a Cookie header, when given) and waits for the whole
// answer, running the event loop.
HttpReply Fetch(const QUrl& url, const QByteArray& method = "GET", const QByteArray& cookie = {});

}  // namespace plakaru::demosite::test
