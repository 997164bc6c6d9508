#pragma once
// The files pictures leave the program as, when they are dragged out or copied, on Linux: in
// the user's cache ($XDG_CACHE_HOME/plakaru/handed), named and kept by the rules of
// picture/handed_file.h. Nothing is ever written outside that folder.

#include <QString>

#include "text/text.h"

namespace plakaru::platform::qt {

// The folder the files live in.
QString HandedFilesFolder();

// Writes the picture's exact bytes as `name` (GBK, one part of a path) into the picture's folder,
// replacing the file there atomically; the file's path, or empty when the name is no plain file
// name this system holds or the write failed.
QString WriteHandedFile(const Bytes& picture, const Text& name);

// Removes the files (and their folders) not written for picture::kHandedFilesKept: what
// earlier runs left behind, kept long enough that a picture a clipboard manager took over at the
// end of a run can still be pasted for a while.
void RemoveExpiredHandedFiles();

}  // namespace plakaru::platform::qt
