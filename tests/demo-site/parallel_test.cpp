// The site paints several pictures at once, and answers every other request while it paints.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QTest>
#include <atomic>
#include <memory>
#include <vector>

#include "http_client.h"
#include "site.h"
#include "site_server.h"

namespace plakaru::demosite {
namespace {

using namespace std::chrono_literals;

TEST(SiteParallelTest, PaintsSeveralPicturesAtOnceAndAnswersPagesMeanwhile) {
    // Each painter holds until the test lets it go, so the picture requests stay open together.
    std::atomic<int> painting{0};
    QSemaphore go;
    QString error;
    const auto server = SiteServer::Start(0, QString(), error, [&] {
        ++painting;
        go.acquire();
    });
    ASSERT_TRUE(server) << error.toStdString();
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server->Port());

    QNetworkAccessManager network;
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    std::vector<QByteArray> queries;
    for (int i = 0; i < kPaintersAtOnce; ++i) {
        queries.push_back("l1=" + QByteArray::number(i) + "&l2=at%20once");
        replies.emplace_back(
            network.get(QNetworkRequest(QUrl(origin + "/render/white-card.jpg?" + queries.back()))));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return painting.load() == kPaintersAtOnce; }, 20000))
        << "painting at once: " << painting.load();

    // Every painter is busy: the catalogue, a page and an error still come at once.
    EXPECT_EQ(test::Fetch(QUrl(origin + "/qmzt/vornelk/shuju.html")).status, 200);
    EXPECT_EQ(test::Fetch(QUrl(origin + "/t/red-board.html")).status, 200);
    EXPECT_EQ(test::Fetch(QUrl(origin + "/render/white-card.png")).status, 404);
    for (const auto& reply : replies) EXPECT_FALSE(reply->isFinished());

    go.release(kPaintersAtOnce);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& reply : replies) {
                if (!reply->isFinished()) return false;
            }
            return true;
        },
        30000));
    // Each answer is the picture of its own lines, as the site paints it alone.
    const DemoSite site(SiteSettings{server->Port(), QString()});
    for (std::size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(queries[i].toStdString());
        EXPECT_EQ(replies[i]->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        EXPECT_EQ(replies[i]->header(QNetworkRequest::ContentTypeHeader).toString(),
                  QStringLiteral("image/jpeg"));
        const Response alone = site.Handle({true, "/render/white-card.jpg", queries[i], ""});
        EXPECT_TRUE(replies[i]->readAll() == alone.body);
    }
}

}  // namespace
}  // namespace plakaru::demosite
