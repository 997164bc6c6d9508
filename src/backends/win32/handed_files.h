#pragma once
// The files pictures leave the program as, when they are dragged out or copied, on Windows: in
// the user's local (not roaming) application data, %LOCALAPPDATA%\plakaru\handed, named and kept
// by the rules of picture/handed_file.h. The folder inherits the user's own access from the
// known folder, which only that user (and the system's administrators) may enter. Nothing is
// ever written outside it.

#include <chrono>
#include <string>

#include "text/text.h"

namespace plakaru::platform::win32 {

// %LOCALAPPDATA%\plakaru\handed (FOLDERID_LocalAppData); empty when the known folder cannot be read.
std::wstring HandedFilesFolder();

// Writes the picture's exact bytes as `name` (GBK, one part of a path) into the picture's folder
// under `root`, replacing the file there atomically (Win32Files::WriteFileReplacing); the file's
// full path, or empty when the name is no plain name Windows holds or the write failed. The
// name reaches the file system through the wide calls, so it is right on disk whatever the
// system's ANSI code page.
std::wstring WriteHandedFile(const std::wstring& root, const Bytes& picture, const Text& name);

// Removes the picture folders under `root` (and the files in them) that were last written
// picture::kHandedFilesKept or longer before `now`. A folder that is a link is left alone, and
// so is anything that is no folder.
void RemoveExpiredHandedFiles(const std::wstring& root, std::chrono::system_clock::time_point now);

}  // namespace plakaru::platform::win32
