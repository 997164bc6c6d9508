#include "backends/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "backends/posix/posix_fd.h"
#include "backends/posix/user_dirs.h"
#include "picture/file_name.h"
#include "platform/gbk_codec.h"

namespace plakaru::platform {
namespace {

constexpr int kNameAttempts = 16;

// A new file beside the target, removed again unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) {
        std::random_device random;
        for (int attempt = 0; attempt < kNameAttempts && !fd_.valid(); ++attempt) {
            path_ = folder + "/.plakaru-" + std::to_string(random()) + ".tmp";
            // 0666 before the umask, like any file the user saves.
            fd_ = UniqueFd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (!fd_.valid()) error_ = errno;
            if (!fd_.valid() && errno != EEXIST) break;
        }
        created_ = fd_.valid();
        // Held while the file is being written: a lock nobody holds marks a leftover of a
        // writer that was killed (RemoveLeftoverTemporaryFiles).
        if (created_) ::flock(fd_.get(), LOCK_EX | LOCK_NB);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        fd_.Close();
        if (created_ && !renamed_) ::unlink(path_.c_str());
    }

    // Every byte written and on the disk before the file may take the target's place; it takes
    // over the permissions of the file it replaces (and its owner and group where the user may
    // give them), so replacing a picture never widens or narrows who may read it. Set-user and
    // set-group bits are not carried over to bytes from the web.
    // False with the errno of the step that failed in error().
    bool WriteDurably(std::string_view content, const std::optional<struct stat>& replaced) {
        if (!fd_.valid()) return false;
        if (!WriteAll(fd_.get(), content)) return Failed();
        if (replaced) {
            static_cast<void>(::fchown(fd_.get(), replaced->st_uid, replaced->st_gid));
            if (::fchmod(fd_.get(), replaced->st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) != 0) return Failed();
        }
        if (::fsync(fd_.get()) != 0 || !fd_.Close()) return Failed();
        return true;
    }
    // The errno of the step that failed last: making the file, or writing it.
    [[nodiscard]] int error() const { return error_; }

    bool RenameTo(const std::string& target) {
        renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

    // Moves the file to `target` only while no file of that name exists: a rename that refuses
    // to replace, or, on a file system without it, a hard link followed by removing the
    // temporary name; where neither works, a look for the name just before a plain rename. False
    // with EEXIST when the name is taken, whoever took it.
    bool MoveToNewName(const std::string& target) {
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            renamed_ = true;
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
        if (::link(path_.c_str(), target.c_str()) == 0) {
            renamed_ = true;
            ::unlink(path_.c_str());
            return true;
        }
        if (errno != EPERM && errno != ENOTSUP && errno != EMLINK) return false;
        // Neither (a FAT stick): the name is looked at just before a plain rename.
        if (struct stat status{}; ::lstat(target.c_str(), &status) == 0) {
            errno = EEXIST;
            return false;
        }
        return RenameTo(target);
    }

private:
    bool Failed() {
        error_ = errno;
        return false;
    }

    std::string path_;
    UniqueFd fd_;
    bool created_ = false;
    bool renamed_ = false;
    int error_ = 0;
};

// Our own temporary files: ".plakaru-" digits ".tmp".
bool IsOwnTemporaryName(std::string_view name) {
    constexpr std::string_view kStart = ".plakaru-";
    constexpr std::string_view kEnd = ".tmp";
    if (!name.starts_with(kStart) || !name.ends_with(kEnd)) return false;
    const std::string_view digits = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// A leftover when no writer holds its lock. A writer takes the lock just after making the file,
// so a file younger than a few seconds is left alone as well.
bool IsLeftover(int folderFd, const char* name) {
    constexpr time_t kYoungestLeftoverSeconds = 10;
    const UniqueFd fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (std::time(nullptr) - status.st_mtime < kYoungestLeftoverSeconds) return false;
    return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

// Makes the rename itself survive a power cut; the save has succeeded either way.
void SyncFolder(const std::string& folder) {
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

// A read-only target is never replaced, as Windows refuses a file with its read-only
// attribute: one whose owner's write bit is off (how a file is marked read-only, which root
// could otherwise still replace), and one the user may not write.
bool IsReadOnly(const std::string& target, const struct stat& status) {
    return (status.st_mode & S_IWUSR) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0;
}

}  // namespace

std::optional<NativeFolder> PosixFiles::ProgramFolder() const {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink(programLink_, error);
    if (error || !program.is_absolute()) return std::nullopt;
    std::string folder = program.parent_path().native();
    if (folder == "/") folder.clear();  // the root folder without its trailing separator
    return NativeFolder{std::move(folder)};
}

bool PosixFiles::Fail(int error) {
    lastFailure_ = FaultOfError(error);
    return false;
}

// Each failure below is kept with the errno of the call that failed, before the temporary
// file's clean-up can change it.
bool PosixFiles::WriteFileReplacing(const NativeFolder& folder, const Text& name, const Bytes& content) {
    if (name.empty()) return Fail(EINVAL);
    // Only the name is converted; the folder's bytes go to the file system as they came.
    const std::string target = folder.native + "/" + GbkToUtf8(name.view());
    const std::string inFolder = folder.native.empty() ? "/" : folder.native;
    std::optional<struct stat> replaced;
    if (struct stat status{}; ::stat(target.c_str(), &status) == 0) {
        if (IsReadOnly(target, status)) return Fail(EACCES);
        replaced = status;
    }
    TemporaryFile temporary(inFolder);
    if (!temporary.WriteDurably(content.view(), replaced) || !temporary.RenameTo(target)) return Fail(errno);
    SyncFolder(inFolder);
    return true;
}

namespace {

// True when `path` is a regular file holding exactly `content` (a link is not followed).
bool HoldsExactly(const std::string& path, std::string_view content) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (static_cast<std::uint64_t>(status.st_size) != content.size()) return false;
    char piece[64 * 1024];
    std::size_t compared = 0;
    for (;;) {
        const ssize_t got = ::read(fd.get(), piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return compared == content.size();
        const auto size = static_cast<std::size_t>(got);
        if (size > content.size() - compared ||
            content.compare(compared, size, std::string_view(piece, size)) != 0)
            return false;
        compared += size;
    }
}

Files::NewFileResult Taken(const std::string& target, std::string_view content) {
    return {HoldsExactly(target, content) ? Files::NewFile::SameContent : Files::NewFile::OtherContent, {}};
}

Files::NewFileResult FailedWith(int error) {
    return {Files::NewFile::Failed, FaultOfError(error)};
}

}  // namespace

Files::NewFileResult PosixFiles::WriteNewFile(const NativeFolder& folder, const Text& name,
                                              const Bytes& content) {
    if (name.empty()) return {};
    const std::string target = folder.native + "/" + GbkToUtf8(name.view());
    const std::string inFolder = folder.native.empty() ? "/" : folder.native;
    // Anything by that name, a dangling link included, keeps it.
    if (struct stat status{}; ::lstat(target.c_str(), &status) == 0) return Taken(target, content.view());
    TemporaryFile temporary(inFolder);
    if (!temporary.WriteDurably(content.view(), std::nullopt)) return FailedWith(temporary.error());
    // A writer that made the file since the look above keeps it too.
    if (!temporary.MoveToNewName(target))
        return errno == EEXIST ? Taken(target, content.view()) : FailedWith(errno);
    SyncFolder(inFolder);
    return {NewFile::Written, {}};
}

namespace {

// The system's words for an errno value, in the language and character set of the locale
// (UTF-8 on our systems), as GBK.
Text SystemMessage(int error) {
    char words[256] = {};
    // The GNU strerror_r, which may hand back a static text in place of the buffer.
    const char* message = ::strerror_r(error, words, sizeof words);
    return Text(Utf8ToGbk(message != nullptr ? message : ""));
}

// An environment variable's value when it is set and not empty.
std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// The user's pictures folder as the desktop names it; $HOME when it names none. The folder
// itself need not exist yet.
std::optional<std::string> PicturesFolder() {
    const std::optional<std::string> home = Environment("HOME");
    const std::optional<std::string> config =
        ConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (config) {
        std::ifstream in(*config + "/user-dirs.dirs", std::ios::binary);
        const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (std::optional<std::string> pictures = PicturesFolderFromUserDirs(file, home.value_or("")))
            return pictures;
    }
    return home;
}

}  // namespace

FileFault FaultOfError(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return {FileFault::Kind::NoSpace, SystemMessage(error)};
        case EACCES:
        case EPERM:
            return {FileFault::Kind::NoPermission, SystemMessage(error)};
        case EROFS:
            return {FileFault::Kind::ReadOnly, SystemMessage(error)};
        default:
            return {FileFault::Kind::Other, SystemMessage(error)};
    }
}

bool IsRefusal(int error) {
    const FileFault::Kind kind = FaultOfError(error).kind;
    return kind == FileFault::Kind::NoPermission || kind == FileFault::Kind::ReadOnly;
}

bool PosixFiles::RefusesNewFiles(const NativeFolder& folder) const {
    const std::string path = folder.native.empty() ? "/" : folder.native;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return false;
    return IsRefusal(errno);
}

std::optional<NativeFolder> PosixFiles::MakePicturesSubfolder(const Text& name) {
    const std::optional<std::string> pictures = PicturesFolder();
    if (!pictures || name.empty()) return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(*pictures) / GbkToUtf8(name.view());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    return NativeFolder{folder.native()};
}

void PosixFiles::RemoveLeftoverTemporaryFiles(const NativeFolder& folder) {
    const UniqueFd folderFd(
        ::open(folder.native.empty() ? "/" : folder.native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) return;
    // The listing gets its own descriptor: closedir closes it.
    DIR* listing = ::fdopendir(::dup(folderFd.get()));
    if (listing == nullptr) return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing)) {
        if (IsOwnTemporaryName(entry->d_name) && IsLeftover(folderFd.get(), entry->d_name))
            leftovers.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& name : leftovers) ::unlinkat(folderFd.get(), name.c_str(), 0);
}

namespace {

std::string PathIn(const NativeFolder& folder, const Text& name) {
    return folder.native + "/" + GbkToUtf8(name.view());
}

std::int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

std::vector<Files::StoredFile> PosixFiles::ListFiles(const NativeFolder& folder) const {
    std::vector<StoredFile> found;
    const UniqueFd folderFd(
        ::open(folder.native.empty() ? "/" : folder.native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) return found;
    DIR* listing = ::fdopendir(::dup(folderFd.get()));
    if (listing == nullptr) return found;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.') continue;
        struct stat status {};
        if (::fstatat(folderFd.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        found.push_back({Text(Utf8ToGbk(entry->d_name)), static_cast<std::uint64_t>(status.st_size),
                         Nanoseconds(status.st_mtim)});
    }
    ::closedir(listing);
    return found;
}

std::optional<Bytes> PosixFiles::ReadFile(const NativeFolder& folder, const Text& name,
                                          std::size_t maxBytes) const {
    const UniqueFd fd(::open(PathIn(folder, name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes) return std::nullopt;
    std::string content(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t got = ::read(fd.get(), content.data() + done, content.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;  // shorter than it was a moment ago: not whole
        done += static_cast<std::size_t>(got);
    }
    return Bytes(std::move(content));
}

bool PosixFiles::RemoveFile(const NativeFolder& folder, const Text& name) {
    return ::unlink(PathIn(folder, name).c_str()) == 0;
}

void PosixFiles::MarkUsed(const NativeFolder& folder, const Text& name) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ::utimensat(AT_FDCWD, PathIn(folder, name).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool PosixFiles::MakeFolder(const NativeFolder& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.native, error);
    return std::filesystem::is_directory(folder.native, error);
}

Text PosixFiles::FolderDisplayName(const NativeFolder& folder) const {
    return Text(Utf8ToGbk(folder.native.empty() ? "/" : folder.native));
}

bool PosixFiles::AcceptsFileName(const Text& name) const {
    return picture::FitsFileNaming(picture::FileNaming::Posix, name);
}

}  // namespace plakaru::platform
