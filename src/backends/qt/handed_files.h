#pragma once
// The files pictures leave the program as, when they are dragged out or copied: chat programs,
// file managers and upload fields take files, not only images. They live in the user's cache,
// in a folder of ours ($XDG_CACHE_HOME/plakaru/handed), one folder per picture named by a
// digest of its bytes, so two pictures of one template never take each other's name and the
// same picture handed on again finds its file. Nothing is ever written outside that folder.

#include <QString>
#include <chrono>

#include "text/text.h"

namespace plakaru::platform::qt {

// The folder the files live in.
QString HandedFilesFolder();

// Writes the picture's exact bytes as `name` (GBK, one part of a path) into the picture's folder,
// replacing the file there atomically; the file's path, or empty when the name is no plain file
// name this system holds or the write failed.
QString WriteHandedFile(const Bytes& picture, const Text& name);

// Removes the files (and their folders) not written for `age`: what earlier runs left behind,
// kept long enough that a picture a clipboard manager took over at the end of a run can still
// be pasted for a while.
void RemoveHandedFilesOlderThan(std::chrono::hours age);

// The age a start of the program removes older files at.
inline constexpr std::chrono::hours kHandedFilesKept{24};

}  // namespace plakaru::platform::qt
