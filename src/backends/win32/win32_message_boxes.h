#pragma once
// Modal message boxes with a single OK button and no icon, on the system's own message box.

#include "platform/event_loop.h"
#include "platform/message_boxes.h"

namespace plakaru::platform::win32 {

class Win32MessageBoxes final : public MessageBoxes {
public:
    explicit Win32MessageBoxes(const EventLoop& events) : events_(events) {}
    // Owned by the window of ours that is active, when it is visible. The box's own loop
    // dispatches every message meanwhile; it ends at once when the program starts ending
    // (the loop's quit message), and a box asked for once the program is ending is not shown.
    void Show(const Text& text, const Text& title) override;

private:
    const EventLoop& events_;
};

}  // namespace plakaru::platform::win32
