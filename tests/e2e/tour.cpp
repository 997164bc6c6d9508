// A guided tour of the running program for people to look at: starts the demo site, runs the
// program, makes a picture as a user would, then every template at once, and saves pictures of
// the three windows.
//
// usage: plakaru_tour OUTPUT_FOLDER     (run under a display, e.g. xvfb-run)

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QPixmap>
#include <cstdio>
#include <memory>

#include "program/program.h"
#include "site_process.h"
#include "user.h"

using namespace plakaru::testing;

namespace {

// Saves what the window shows now, frame excluded.
void Grab(const char* window, const QString& file) {
    // A window that does not exist is skipped, and no picture is written for it.
    if (QWidget* top = Window(window)) top->grab().save(file);
}

}  // namespace

// The tour is a list of steps, each with a name, a condition to wait for and an action to take
// then. The exit status is 2 for wrong usage, 1 when the site did not start or a step was never
// reached, and otherwise the program's own.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: plakaru_tour OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    SiteProcess site;
    if (site.port() == 0) {
        std::fputs("plakaru_tour: the demo site did not start\n", stderr);
        return 1;
    }
    const plakaru::Settings settings = site.settings();

    // Both are declared outside the hook because they are needed after it returns: user is asked
    // below where it got stuck, and a step's condition holds before by reference.
    std::unique_ptr<User> user;
    std::string before;
    plakaru::program::Hooks hooks;
    hooks.started = [&] {
        QDir().mkpath(folder);
        std::vector<Step> steps = {
            {"the loading window",
             [] { return Window("LoadingWindow") && Window("LoadingWindow")->isVisible(); },
             [folder] { Grab("LoadingWindow", folder + "/loading-window.png"); }},
        };
        // These steps go between the loading window and the finished picture; the order of the
        // list is the order of the tour.
        for (Step& step : MakePictureSteps(2, {QStringLiteral("举牌快乐"), QStringLiteral("Plakaru 2026"),
                                               QStringLiteral("我永远支持你"), QStringLiteral("YES!")})) {
            steps.push_back(std::move(step));
        }
        steps.push_back({"the generated picture",
                         [&] {
                             // While before is empty it is taken from the current picture, so that
                             // check compares the picture with itself and fails. A later check
                             // passes once the bytes differ and the caption reports success.
                             if (before.empty()) before = PictureBytes();
                             return PictureBytes() != before &&
                                    Caption("标签15") == QStringLiteral("读取成功……请查看图片");
                         },
                         [folder] {
                             Grab("MainWindow", folder + "/main-window.png");
                             // Sent only after the main window is saved; the next step then waits
                             // for the gallery's progress label.
                             QTest::keyClick(Window("MainWindow"), Qt::Key_T, Qt::ControlModifier);
                         }});
        steps.push_back({"every template made in the gallery",
                         [] {
                             // The label may not exist yet, so a null pointer counts as not
                             // finished.
                             auto* progress = Control<QLabel>("GalleryWindow", "标签_进度");
                             return progress && progress->text().startsWith(QStringLiteral("全部完成"));
                         },
                         [folder] {
                             Grab("GalleryWindow", folder + "/gallery-window.png");
                             Window("MainWindow")->close();
                         }});
        user = std::make_unique<User>(std::move(steps), 120'000);
    };
    const int status = plakaru::program::RunPlakaru(settings, hooks);
    // A step left waiting outweighs the program's own status, so the tour fails even if the
    // program ended with 0.
    if (!user->stuckAt().empty()) {
        std::fprintf(stderr, "plakaru_tour: stopped while waiting for %s\n", user->stuckAt().c_str());
        return 1;
    }
    std::printf("%s/loading-window.png\n%s/main-window.png\n%s/gallery-window.png\n", argv[1], argv[1], argv[1]);
    return status;
}
