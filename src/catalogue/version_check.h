#pragma once
// The version gate: shows the site's version record and ends the program when the published
// version is not exactly this program's own.

#include "platform/context.h"

namespace plakaru::catalogue {

void CheckVersion(Context& ctx);

}  // namespace plakaru::catalogue
