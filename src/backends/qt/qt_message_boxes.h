#pragma once
// Modal message boxes with a single OK button and no icon.

#include "platform/event_loop.h"
#include "platform/message_boxes.h"

namespace plakaru::platform::qt {

class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(const EventLoop& events) : events_(events) {}
    // Returns at once, showing nothing, once the program is ending.
    void Show(const Text& text, const Text& title) override;

private:
    const EventLoop& events_;
};

}  // namespace plakaru::platform::qt
