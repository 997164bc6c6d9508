#pragma once
// The rules a file name must follow: the core's own (a name never leaves its folder) and those
// of each file system the program writes to. All of them read the GBK text itself, character by
// character, so they run and can be tested on any platform.

#include <string_view>

#include "platform/files.h"
#include "text/text.h"

namespace plakaru::picture {

// True when the GBK text can stand as a file name inside a folder without leaving it: no path
// separator, no control character and no "..".
bool IsPlainFileName(const Text& name);

// The naming rules of a kind of file system.
enum class FileNaming {
    // Any name but "", "." and "..", without "/".
    Posix,
    // Posix's rules, and none of the characters <>:"|?*\ or a control character, no trailing
    // dot or blank, and no device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9,
    // COM¹-COM³, LPT1-LPT9, LPT¹-LPT³, in any letter case, alone or before an extension).
    Windows,
};

// True when a file system with these rules can hold `name` (GBK, one part of a path) as it
// stands. Names longer than the file system allows are left to the write to refuse.
bool FitsFileNaming(FileNaming naming, const Text& name);

// `name` (GBK, one part of a path) made fit for every kind of file system, so that a name made
// on one system is the same on the other: each character the Windows rules refuse becomes "_",
// and so does a trailing dot or blank; a device name, or a name that starts with a dot (hidden,
// or a folder step), gets "_" in front; an empty name is "_". Any other name comes back as it is.
[[nodiscard]] Text FittedFileName(const Text& name);

// True when saving may write the title with the extension: the title is a plain file name and
// the platform's files accept the whole name. 保存 and "另存为…" both ask this.
bool AcceptsSaveName(const Text& title, std::string_view extension, const platform::Files& files);

// The name a picture takes when the earlier names hold other pictures: stem + extension first,
// then stem + "(2)" + extension, stem + "(3)" + extension, ….
[[nodiscard]] Text NumberedFileName(const Text& stem, int number, std::string_view extension);

// Where a picture went that keeps every other picture.
struct KeptPicture {
    platform::Files::NewFile outcome = platform::Files::NewFile::Failed;  // Written or SameContent
    Text name;                  // the numbered name it went under, when not Failed
    platform::FileFault fault;  // why, when a write Failed
};

// Puts the picture into the folder under the first numbered name (NumberedFileName, up to
// (9999)) that is free or already holds these very bytes, so that an earlier, different picture
// is never replaced and the same picture written again changes nothing. Failed when a write
// fails (with the system's reason) or every number is taken. 保存 and plakaru-make's one picture both
// name their files so.
KeptPicture WriteKeepingOthers(platform::Files& files, const platform::NativeFolder& folder, const Text& stem,
                               std::string_view extension, const Bytes& picture);

}  // namespace plakaru::picture
