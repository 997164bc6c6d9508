#pragma once
// Reading the generator page's preview picture into the main picture box, and the polling
// that starts a read once the browser shows the chosen template's page.

#include <functional>

#include "platform/context.h"
#include "text/text.h"

namespace plakaru::picture {

// Downloads an address with a plain GET: the response body, empty on any failure. The
// composition root binds it to HttpFetch; tests bind their own.
using PreviewFetch = std::function<Bytes(const Text& address)>;

// Click handler of 按钮5; also the last step of a generate and of a matching tick.
void ReadPreview(Context& ctx, const PreviewFetch& fetch);

// Tick handler of 时钟1.
void PreviewTimerTick(Context& ctx, const PreviewFetch& fetch);

// Handler of the browser's page-loaded notification.
void OnPageLoaded(Context& ctx);

}  // namespace plakaru::picture
