// The gallery's 取消 while its pictures are still downloading: the window turns to 关闭 at once,
// its button and thumbnails usable, and the program closes the connections of the downloads
// under way at once, however long the pictures would take. The demo site is reached through a loopback
// front that trickles the program's own picture downloads (trickle_front.h).

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "program/program.h"
#include "site_process.h"
#include "trickle_front.h"
#include "user.h"

namespace plakaru::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kPatienceMs = 90'000;

TEST(GalleryCancel, CancelWhilePicturesTrickleEndsTheirDownloadsAndGivesTheWindowBack) {
    SiteProcess site;
    ASSERT_NE(site.port(), 0) << "the demo site did not start";
    const TrickleFront front(site);
    const Lines lines{QStringLiteral("取消"), QStringLiteral("cancel"), QString(), QString()};

    std::unique_ptr<User> user;
    int trickling = 0;
    std::chrono::steady_clock::time_point cancelled;
    std::chrono::milliseconds givenBack{-1};
    std::chrono::milliseconds closedAfter{-1};
    bool usable = false;
    program::Hooks hooks;
    hooks.started = [&] {
        auto cancel = [] { return Control<QPushButton>("GalleryWindow", "按钮_取消"); };
        std::vector<Step> steps = {
            OpenGalleryStep(lines),
            {"two pictures trickling in", [&] { return front.Trickling() >= 2 && cancel(); },
             [&] {
                 trickling = front.Trickling();
                 cancelled = std::chrono::steady_clock::now();
                 QTest::mouseClick(cancel(), Qt::LeftButton);
             }},
            {"the window given back",
             [&] {
                 auto* progress = Control<QLabel>("GalleryWindow", "标签_进度");
                 return progress && progress->text().startsWith(QStringLiteral("已取消")) &&
                        cancel()->text() == QStringLiteral("关闭(&C)");
             },
             [&] {
                 givenBack = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                   cancelled);
                 auto* grid = Control<QListWidget>("GalleryWindow", "缩略图框1");
                 usable = cancel()->isEnabled() && grid && grid->isEnabled();
             }},
            {"the trickling downloads' connections closed",
             [&] { return front.Closed() >= static_cast<std::size_t>(trickling); },
             [&] {
                 closedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - cancelled);
                 QTest::mouseClick(cancel(), Qt::LeftButton);  // 关闭
             }},
            {"the gallery closed", [] { return Window("GalleryWindow") == nullptr; },
             [] { Window("MainWindow")->close(); }},
        };
        user = std::make_unique<User>(std::move(steps), kPatienceMs);
    };

    const int status = program::RunPlakaru(front.settings(), hooks);

    EXPECT_EQ(user->stuckAt(), "");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(usable);
    std::printf("the gallery was given back %lld ms after 取消 and the downloads' connections closed after %lld ms, "
                "with %d pictures trickling (each would take %d s)\n",
                static_cast<long long>(givenBack.count()), static_cast<long long>(closedAfter.count()), trickling,
                TrickleFront::kTrickleSeconds);
    EXPECT_GE(trickling, 2);
    EXPECT_EQ(front.Closed(), static_cast<std::size_t>(front.Trickling()));
    // Not a speed target: a cancel that left the downloads going would see them closed only by
    // their own time bound (15 s from their start), or by the trickle's end.
    EXPECT_LT(closedAfter, 10s);
}

}  // namespace
}  // namespace plakaru::testing
