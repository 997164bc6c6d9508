#pragma once
// The files pictures leave the program as when they are dragged out or copied: chat programs,
// file managers and upload fields take files, not only images. Every platform keeps them in the
// user's own cache folder, under kHandedFilesFolder, one folder per picture named by a digest of
// its bytes, so two pictures of one template never take each other's name and the same picture
// handed on again finds its file. Nothing is ever written anywhere else. These are the rules;
// each backend writes and removes the files with its own file calls.

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "picture/file_name.h"
#include "text/text.h"

namespace plakaru::picture {

// The folder inside the user's cache folder, one part of a path each.
inline constexpr std::array<std::string_view, 2> kHandedFilesFolder{"plakaru", "handed"};

// How long a handed file is kept: each start of the program removes the picture folders not
// written for that long, what earlier runs left, kept long enough that a picture copied just
// before quitting can still be pasted.
inline constexpr std::chrono::hours kHandedFilesKept{24};

// The name of a picture's own folder, made of the SHA-256 digest of its bytes in hexadecimal:
// its first 32 digits, in lower case. Empty when the digest is shorter or holds anything but
// hexadecimal digits.
[[nodiscard]] std::string HandedFolderName(std::string_view sha256Hex);

// True when a picture may leave as a file named `name` (GBK, extension included) on a file
// system with these rules: a plain file name (IsPlainFileName) that the file system holds as it
// stands (FitsFileNaming). The name comes from a catalogue's title: it must never reach outside
// the picture's folder.
[[nodiscard]] bool AcceptsHandedFileName(FileNaming naming, const Text& name);

// True when a start at `now` removes a picture folder last written at `written`: it was written
// kHandedFilesKept or longer before.
[[nodiscard]] bool HandedFolderExpired(std::chrono::system_clock::time_point written,
                                       std::chrono::system_clock::time_point now);

}  // namespace plakaru::picture
