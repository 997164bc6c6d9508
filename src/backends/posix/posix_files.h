#pragma once
// Files on a POSIX system. A folder keeps the bytes the file system gave; a GBK file name
// becomes UTF-8 here.

#include <string>

#include "platform/files.h"

namespace plakaru::platform {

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
    NewFile WriteNewFile(const NativeFolder& folder, const Text& name, const Bytes& content) override;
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

private:
    std::string programLink_;
};

}  // namespace plakaru::platform
