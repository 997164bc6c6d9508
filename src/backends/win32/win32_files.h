#pragma once
// Files on Windows. A folder is kept as its UTF-16 path (the bytes of its code units), so a
// folder name with no GBK form, even an unpaired surrogate, is written to under its own name;
// a GBK file name becomes UTF-16 through the GB18030 code page here.

#include <string>
#include <string_view>

#include "platform/files.h"

namespace plakaru::platform::win32 {

// The folder's UTF-16 path and back: the code units' bytes in the machine's order.
NativeFolder FolderFromWide(std::wstring_view path);
std::wstring WideFromFolder(const NativeFolder& folder);

// The path in the form that lifts the 260-character limit: "\\?\C:\..." for a path on a drive,
// "\\?\UNC\server\share\..." for one on a network share, with "/" read as "\". A path already in
// that form is given back as it is; a relative one, and one with ".", ".." or empty parts, only
// with "/" turned into "\", for the system to read.
std::wstring LongPathForm(std::wstring_view path);

// What a failure (a GetLastError value) tells the user: ERROR_DISK_FULL and
// ERROR_HANDLE_DISK_FULL a full disk, ERROR_ACCESS_DENIED no permission, ERROR_WRITE_PROTECT a
// write-protected disk, and any other fault with the system's message (FormatMessageW, in the
// user's language).
FileFault FaultOfError(unsigned long error);

class Win32Files final : public Files {
public:
    // The folder of the program file (GetModuleFileNameW), without a trailing separator; absent
    // when the path cannot be read.
    [[nodiscard]] std::optional<NativeFolder> ProgramFolder() const override;
    // Writes a temporary file in the folder, flushes it and moves it over folder "\" name
    // (MoveFileExW, replacing, write-through): the target is either the old file or the new one.
    // The new file keeps the hidden, system, archive and not-indexed attributes of the file it
    // replaces; a read-only target is not replaced. Paths of any length are written. A name this
    // file system cannot hold (see AcceptsFileName) writes nothing.
    bool WriteFileReplacing(const NativeFolder& folder, const Text& name, const Bytes& content) override;
    // The temporary file, flushed, takes the name by MoveFileExW without replacing (write-through);
    // a name this file system cannot hold writes nothing. A failure reports the error of the call
    // that failed.
    NewFileResult WriteNewFile(const NativeFolder& folder, const Text& name, const Bytes& content) override;
    // The Windows naming rules (picture::FileNaming::Windows): no device name, none of the
    // characters <>:"|?*\/ or a control character, no trailing dot or blank.
    [[nodiscard]] bool AcceptsFileName(const Text& name) const override;
    // A file made in the folder (and gone again when closed) is refused as access denied or
    // write-protected.
    [[nodiscard]] bool RefusesNewFiles(const NativeFolder& folder) const override;
    // Inside the user's Pictures known folder (FOLDERID_Pictures), made when missing.
    std::optional<NativeFolder> MakePicturesSubfolder(const Text& name) override;
    // ".plakaru-<digits>.tmp" files; one a writer still holds open (it shares no access) cannot
    // be deleted and stays.
    void RemoveLeftoverTemporaryFiles(const NativeFolder& folder) override;
    [[nodiscard]] Text FolderDisplayName(const NativeFolder& folder) const override;
    // Joined with "\\", as Windows shows its paths.
    [[nodiscard]] Text FileDisplayName(const NativeFolder& folder, const Text& name) const override;
    [[nodiscard]] FileFault LastWriteFailure() const override { return lastFailure_; }

private:
    // Keeps the reason of a write that failed with `error` (a GetLastError value); false, for
    // the write to return.
    bool Fail(unsigned long error);

    FileFault lastFailure_;
};

}  // namespace plakaru::platform::win32
