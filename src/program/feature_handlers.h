#pragma once
// What both composition roots bind the same way: the features' handlers over the context, and
// the embedded skin.

#include "app/handlers.h"
#include "platform/context.h"

namespace plakaru::program {

// The handlers of the catalogue, the version check, the picture and saving, each bound to `ctx`.
app::Handlers FeatureHandlers(Context& ctx);

// The skin library image and skin data built into the program.
SkinResources EmbeddedSkin();

}  // namespace plakaru::program
