#pragma once
// The program's start-up and shutdown order, the loading hand-off and the skin attachment.

#include "app/handlers.h"
#include "platform/context.h"

namespace plakaru::app {

// Hands the embedded skin to the skin library's `SkinH_AttachRes` export, when there is one.
void AttachSkin(Context& ctx);

// `MainWindow`'s created event: skin, loading window, then the polling timer `时钟1`.
void OnMainWindowCreated(Context& ctx, const Handlers& handlers);

// `LoadingWindow`'s created event: the first message, then the 2000 ms loading timer.
void OnLoadingWindowCreated(Context& ctx);

// First tick of the loading timer: catalogue, completion message, `MainWindow` shown,
// `LoadingWindow` destroyed, version check.
void OnLoadingTimer(Context& ctx, const Handlers& handlers);

// `LoadingWindow` is gone. Closed by the user before the hand-off, the program would go on
// without a visible window, so it ends instead.
void OnLoadingWindowDestroyed(Context& ctx);

// Loads the skin library, creates `MainWindow` hidden, runs the event loop until `MainWindow`
// is destroyed, then unloads the skin library. Returns the exit status.
int RunProgram(Context& ctx, const Handlers& handlers);

}  // namespace plakaru::app
