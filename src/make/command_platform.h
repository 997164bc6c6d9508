#pragma once
// What plakaru-make needs of the system it runs on: the maker's services, a way to run the
// event loop until the work is done (hearing Ctrl+C meanwhile), file writing and the terminal.
// One exists for the length of one command, made only once the input has been found good.

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "platform/downloads.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/hidden_browsers.h"
#include "platform/internet_client.h"

namespace plakaru::make {

class CommandPlatform {
public:
    virtual ~CommandPlatform() = default;

    virtual platform::EventLoop& Events() = 0;
    virtual platform::InternetClient& Internet() = 0;
    // The pictures' downloads: they run beside the event loop, and Ctrl+C ends them at once.
    virtual platform::Downloads& Downloads() = 0;
    virtual platform::HiddenBrowsers& Browsers() = 0;
    virtual platform::Timers& Timers() = 0;
    virtual platform::Files& Files() = 0;
    // A folder (UTF-8 path) as the files backend names it.
    [[nodiscard]] virtual platform::NativeFolder Folder(const std::string& utf8) const = 0;

    // Runs the event loop until Stop is called. Ctrl+C (or a request to end) meanwhile calls
    // `interrupted`, on this thread; a second one ends the process at once.
    virtual void RunUntilStopped(const std::function<void()>& interrupted) = 0;
    virtual void Stop() = 0;
    // After the maker has gone: the pages it dropped go with their browser processes.
    virtual void LetPagesGo() {}

    // Whether standard error is a terminal (the progress bar) or a file or pipe (one line each).
    [[nodiscard]] virtual bool ErrorIsTerminal() const = 0;
};

// Why the browser engine will not start, found before it is started: it refuses to run as root
// with its sandbox on, and would end the process with a line of its own.
struct RootWithSandbox {
    std::string sandboxVariable;  // the environment variable that switches the sandbox off
};

using MadeCommandPlatform = std::variant<std::unique_ptr<CommandPlatform>, RootWithSandbox>;
using CommandPlatformMaker = std::function<MadeCommandPlatform()>;

}  // namespace plakaru::make
