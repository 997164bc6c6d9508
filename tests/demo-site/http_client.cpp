#include "http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

namespace plakaru::demosite::test {

HttpReply Fetch(const QUrl& url, const QByteArray& method, const QByteArray& cookie) {
    constexpr int kTimeLimitMs = 20000;
    if (url.host() != QLatin1String("127.0.0.1")) return {};
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!cookie.isEmpty()) request.setRawHeader("Cookie", cookie);
    const std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kTimeLimitMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    if (!reply->isFinished()) return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->rawHeader("Content-Type"), reply->rawHeader("Allow"), reply->readAll(),
            reply->rawHeader("X-UA-Compatible")};
}

}  // namespace plakaru::demosite::test
