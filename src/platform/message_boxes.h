#pragma once

#include "text/text.h"

namespace plakaru::platform {

// Modal message boxes with a single OK button and no icon. Show returns once the user has
// confirmed the box; window messages keep being dispatched meanwhile.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void Show(const Text& text, const Text& title) = 0;
};

}  // namespace plakaru::platform
