// The program as a user starts it, in a process of its own so that Qt and the browser engine
// read the environment afresh: built for the site given, it runs while a user confirms every
// box, until it ends. Writes to the file given what the run showed: the name the windows give
// the desktop, "ended" (or the step the user was stuck at), then the buttons of each box, one
// box a line, "|" between buttons.
// usage: plakaru_confirming_run SEEN-FILE HOST:PORT

#include <QGuiApplication>
#include <QStandardPaths>
#include <fstream>
#include <memory>
#include <string>

#include "program/program.h"
#include "user.h"

int main(int argc, char* argv[]) {
    using namespace plakaru;
    if (argc != 3) return 2;
    const std::string site = argv[2];
    std::unique_ptr<testing::User> user;
    QString desktopFileName;
    program::Hooks hooks;
    hooks.started = [&] {
        user = std::make_unique<testing::User>(std::vector<testing::Step>{}, 90'000);
        desktopFileName = QGuiApplication::desktopFileName();
        // Asks for the runtime folder, as parts of Qt do, so that Qt gives its notice when
        // XDG_RUNTIME_DIR is not set.
        static_cast<void>(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    };
    const int status = program::RunPlakaru({Text(site), Text("http://" + site + "/")}, hooks);
    std::ofstream out(argv[1], std::ios::binary);
    out << desktopFileName.toStdString() << "\n"
        << (user->stuckAt().empty() ? "ended" : user->stuckAt()) << "\n";
    for (const testing::SeenMessage& message : user->messages())
        out << message.buttons.join('|').toStdString() << "\n";
    return out ? status : 1;
}
