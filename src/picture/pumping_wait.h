#pragma once

#include "platform/context.h"

namespace plakaru::picture {

// Returns after `milliseconds`, dispatching the GUI thread's events all the while. Sleeps in a
// message-aware wait, never in a polling loop. Returns at once when the program is ending.
void PumpingWait(Context& ctx, int milliseconds);

}  // namespace plakaru::picture
