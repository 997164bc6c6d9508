#pragma once
// The start-up sequence on a platform's real form, event loop and message boxes, with the network
// and the page faked, one table of scenarios for every platform: startup_scenarios.cpp holds the
// tests, and each test program links them with its platform by defining MakeStartUpBackend.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/event_loop.h"
#include "platform/form.h"
#include "platform/message_boxes.h"

namespace plakaru::testing {

// What the scenarios ask of a platform: its real services, and the hands of a user who watches
// the screen, confirms message boxes and closes windows.
class StartUpBackend {
public:
    virtual ~StartUpBackend() = default;

    virtual platform::Form& Form() = 0;
    virtual platform::EventLoop& Events() = 0;
    virtual platform::MessageBoxes& Messages() = 0;

    // Calls `beat` about every 20 ms from whatever loop dispatches events then (a message box's
    // own loop too), until StopBeating.
    virtual void StartBeating(std::function<void()> beat) = 0;
    virtual void StopBeating() = 0;

    // A message box that is open now and was not reported before.
    struct Box {
        std::string text;      // UTF-8
        bool plainOk = false;  // no icon of its own and one button, OK
    };
    virtual std::optional<Box> NewMessageBox() = 0;
    // Presses OK on the box NewMessageBox reported last.
    virtual void ConfirmMessageBox() = 0;

    // Closes the window as its close box does.
    virtual void CloseWindow(std::string_view window) = 0;
};

// The platform this test program tests.
std::unique_ptr<StartUpBackend> MakeStartUpBackend();

}  // namespace plakaru::testing
