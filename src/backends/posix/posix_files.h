#pragma once
// Files on a POSIX system. A folder keeps the bytes the file system gave; a GBK file name
// becomes UTF-8 here.

#include <string>

#include "platform/files.h"

namespace plakaru::platform {

// What a failure (an errno value) tells the user: a full disk or quota, permission denied or not
// permitted, a read-only file system, or any other fault with the system's message (strerror, in
// the locale's language).
FileFault FaultOfError(int error);

// Whether a failure of this kind (an errno value) means the folder turns new files away, so
// that the save goes to the pictures folder instead: permission denied, not permitted, or a
// read-only file system. A full disk, a quota or any other fault is no refusal.
bool IsRefusal(int error);

class PosixFiles final : public Files {
public:
    // `programLink` names the program file (a symbolic link read for its target).
    explicit PosixFiles(std::string programLink = "/proc/self/exe") : programLink_(std::move(programLink)) {}

    [[nodiscard]] std::optional<NativeFolder> ProgramFolder() const override;
    // Writes a temporary file beside the target, flushes it to disk and renames it over the
    // target, so the target is at every moment either the old file or the whole new one. The
    // new file keeps the replaced file's permissions; a read-only target is not replaced.
    bool WriteFileReplacing(const NativeFolder& folder, const Text& name, const Bytes& content) override;
    // The temporary file, flushed to disk, takes the name by renameat2's RENAME_NOREPLACE (a hard
    // link where the file system has no such rename); the new file gets the umask's permissions.
    // A failure reports the errno of the step that failed.
    NewFileResult WriteNewFile(const NativeFolder& folder, const Text& name, const Bytes& content) override;
    // The folder cannot be written by this process's user (EACCES, EPERM) or lies on a
    // read-only file system (EROFS).
    [[nodiscard]] bool RefusesNewFiles(const NativeFolder& folder) const override;
    // Inside the XDG pictures folder ($XDG_CONFIG_HOME/user-dirs.dirs, ~/.config by default),
    // or $HOME when the desktop names none; both are made when missing.
    std::optional<NativeFolder> MakePicturesSubfolder(const Text& name) override;
    // ".plakaru-<digits>.tmp" files that no writer holds locked (each write locks its own) and
    // that are older than a few seconds.
    void RemoveLeftoverTemporaryFiles(const NativeFolder& folder) override;
    [[nodiscard]] std::vector<StoredFile> ListFiles(const NativeFolder& folder) const override;
    // Links are not followed.
    [[nodiscard]] std::optional<Bytes> ReadFile(const NativeFolder& folder, const Text& name,
                                                std::size_t maxBytes) const override;
    bool RemoveFile(const NativeFolder& folder, const Text& name) override;
    // Sets the file's modification time to now.
    void MarkUsed(const NativeFolder& folder, const Text& name) override;
    bool MakeFolder(const NativeFolder& folder) override;
    [[nodiscard]] Text FolderDisplayName(const NativeFolder& folder) const override;
    // The POSIX naming rules (picture::FileNaming::Posix).
    [[nodiscard]] bool AcceptsFileName(const Text& name) const override;
    [[nodiscard]] FileFault LastWriteFailure() const override { return lastFailure_; }

private:
    // Keeps the reason of a write that failed with `error` (an errno value); false, for the
    // write to return.
    bool Fail(int error);

    std::string programLink_;
    FileFault lastFailure_;
};

}  // namespace plakaru::platform
