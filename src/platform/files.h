#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/text.h"

namespace plakaru::platform {

// A folder as the file system names it, in the backend's own form (on POSIX the bytes of the
// path, whatever their encoding). The core passes it on unread, so a folder whose name has no
// GBK form is still written to under its own name.
struct NativeFolder {
    std::string native;
    friend bool operator==(const NativeFolder&, const NativeFolder&) = default;
};

// Why the system turned a write away: the kinds the program words itself, and the system's own
// message for the fault, so that the user hears the reason whatever it was.
struct FileFault {
    enum class Kind {
        NoSpace,       // the disk, or the user's share of it, is full
        NoPermission,  // this user may not write there
        ReadOnly,      // the file system is read-only, or the disk write-protected
        Other,         // anything else: the system's message says what
    };
    Kind kind = Kind::Other;
    // The system's words for the fault in GBK, as its error text gives them (strerror,
    // FormatMessage); empty where nothing was asked of the system (a name it cannot hold).
    Text systemMessage;
    friend bool operator==(const FileFault&, const FileFault&) = default;
};

class Files {
public:
    virtual ~Files() = default;
    // The folder that holds the program file, without a trailing separator (the root folder is
    // the empty name). Absent when the program's own path cannot be read.
    [[nodiscard]] virtual std::optional<NativeFolder> ProgramFolder() const = 0;
    // Creates or atomically replaces the file folder + "/" + name: the GBK name is converted for
    // the file system, the folder is used as it is. A failed write leaves any previous file
    // intact and no temporary file behind.
    virtual bool WriteFileReplacing(const NativeFolder& folder, const Text& name, const Bytes& content) = 0;

    // What writing a file that must not replace another one came to.
    enum class NewFile {
        Written,       // the file did not exist and now holds the content
        SameContent,   // a file of that name already holds exactly the content; left as it is
        OtherContent,  // something else has that name (other bytes, a folder, an unreadable file)
        Failed,        // nothing could be written; no temporary file is left behind
    };
    struct NewFileResult {
        NewFile outcome = NewFile::Failed;
        FileFault fault;  // why, when the outcome is Failed
    };
    // Writes the file folder + "/" + name only where no file of that name exists, never
    // replacing one: the whole file appears at once (a temporary file beside it, moved into
    // place by a move that refuses an existing target), so a file another writer made meanwhile
    // is kept and reported as the name being taken.
    virtual NewFileResult WriteNewFile(const NativeFolder& folder, const Text& name,
                                       const Bytes& content) = 0;
    // Why the latest WriteFileReplacing of this object that failed failed (WriteNewFile gives its
    // fault with its result); empty before any failure.
    [[nodiscard]] virtual FileFault LastWriteFailure() const { return {}; }
    // False when this platform's file system cannot hold `name` (a GBK text, one part of a file
    // name) as it stands; every name passes where the system sets no rules beyond the core's.
    [[nodiscard]] virtual bool AcceptsFileName(const Text& name) const {
        static_cast<void>(name);
        return true;
    }

    // True when the folder itself turns new files away: this user may not write there, or its
    // file system is read-only. A full disk or any other fault is not a refusal. Asked after a
    // write has failed; false where the platform cannot tell.
    [[nodiscard]] virtual bool RefusesNewFiles(const NativeFolder& folder) const {
        static_cast<void>(folder);
        return false;
    }
    // The folder `name` (a GBK text, one part of a file name) inside the user's pictures folder,
    // made when missing. Absent when there is no such folder and it cannot be made.
    virtual std::optional<NativeFolder> MakePicturesSubfolder(const Text& name) {
        static_cast<void>(name);
        return std::nullopt;
    }
    // Removes the temporary files that writes into the folder left behind when their process was
    // killed half-way (a second Ctrl+C, a power cut): only this program's own, and only those no
    // writer still holds open. Nothing is reported: a file that stays is only clutter.
    virtual void RemoveLeftoverTemporaryFiles(const NativeFolder& folder) { static_cast<void>(folder); }
    // A file a folder holds, as a store of files by name (the picture service's cache) sees it.
    struct StoredFile {
        Text name;
        std::uint64_t bytes = 0;
        std::int64_t lastUsed = 0;  // MarkUsed's time or the file's writing, in nanoseconds
    };
    // The regular files the folder holds, without the hidden ones (temporary files among them);
    // empty when it cannot be read or the platform keeps no such store.
    [[nodiscard]] virtual std::vector<StoredFile> ListFiles(const NativeFolder& folder) const {
        static_cast<void>(folder);
        return {};
    }
    // The whole file, or nothing: missing, no regular file, longer than `maxBytes`, or a read fault.
    [[nodiscard]] virtual std::optional<Bytes> ReadFile(const NativeFolder& folder, const Text& name,
                                                        std::size_t maxBytes) const {
        static_cast<void>(folder);
        static_cast<void>(name);
        static_cast<void>(maxBytes);
        return std::nullopt;
    }
    virtual bool RemoveFile(const NativeFolder& folder, const Text& name) {
        static_cast<void>(folder);
        static_cast<void>(name);
        return false;
    }
    // Records that the file was used now, so that ListFiles' lastUsed keeps the order of use
    // across runs.
    virtual void MarkUsed(const NativeFolder& folder, const Text& name) {
        static_cast<void>(folder);
        static_cast<void>(name);
    }
    // Makes the folder and the folders above it where missing; true when it exists afterwards.
    virtual bool MakeFolder(const NativeFolder& folder) {
        static_cast<void>(folder);
        return false;
    }
    // The folder's path as a GBK text to show the user; characters without a GBK form become
    // the codec's substitute.
    [[nodiscard]] virtual Text FolderDisplayName(const NativeFolder& folder) const {
        static_cast<void>(folder);
        return Text();
    }
    // The path of the file `name` (GBK) in the folder, to show the user, joined as this system
    // writes its paths.
    [[nodiscard]] virtual Text FileDisplayName(const NativeFolder& folder, const Text& name) const {
        return FolderDisplayName(folder) + "/" + name;
    }
};

}  // namespace plakaru::platform
