#pragma once
// Reading the generator page's preview picture into the main picture box, and the polling
// that starts a read once the browser shows the chosen template's page.

#include "platform/context.h"

namespace plakaru::picture {

// Click handler of 按钮5; also the last step of a generate and of a matching tick.
void ReadPreview(Context& ctx);

// Tick handler of 时钟1.
void PreviewTimerTick(Context& ctx);

// Handler of the browser's page-loaded notification.
void OnPageLoaded(Context& ctx);

}  // namespace plakaru::picture
