#pragma once
// A quick check that a byte buffer can be handed to the dynamic loader.

#include <string_view>

namespace plakaru::platform {

// True when the image is a shared-library ELF image of this process's class whose program
// headers and segments lie inside the image. The dynamic loader maps segments without checking
// the file's size, and touching a page past the end of a cut-off image kills the process with
// SIGBUS; this check lets such an image fail like any other bad image.
bool IsCompleteElfImage(std::string_view image);

}  // namespace plakaru::platform
