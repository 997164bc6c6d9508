#pragma once
// The arguments the application object is made with. The program reads no command line of its
// own: Qt sees the program's name and the browser engine's switches, which the engine reads
// from the application's arguments when it starts.

#include <array>

namespace plakaru::platform::qt {

class ApplicationArguments {
public:
    // `name` must outlive the application object.
    explicit ApplicationArguments(char* name)
        : argv_{name, engineArguments_.data(), sharedRenderers_.data(), nullptr} {}
    ApplicationArguments(const ApplicationArguments&) = delete;
    ApplicationArguments& operator=(const ApplicationArguments&) = delete;

    // Both stay valid, and are handed to the application object, for as long as it lives.
    int& Count() { return argc_; }
    char** Values() { return argv_.data(); }

private:
    // The engine reads the arguments after this one as its own.
    std::array<char, 16> engineArguments_{"--webEngineArgs"};
    // The pages of one site in one profile share a renderer process: the maker's hidden pages
    // share one profile, so each further page costs a page, not a whole renderer.
    std::array<char, 19> sharedRenderers_{"--process-per-site"};
    int argc_ = 3;
    std::array<char*, 4> argv_;
};

}  // namespace plakaru::platform::qt
