#include "backends/posix/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "fakes/fake_platform.h"
#include "picture/saving.h"
#include "platform/gbk_codec.h"
#include "text/system_texts.h"

namespace plakaru::platform {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Every entry of a folder with its content: a failed save must leave this unchanged.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().native()] =
            entry.is_directory() ? "<folder>" : ReadFile(entry.path());
    return contents;
}

// The box of a save whose write failed in `folder` for `reason` (UTF-8).
Text FailedIn(const fs::path& folder, const std::string& reason) {
    return Text(texts::kSaveFailedInFolder) + Text(Utf8ToGbk(folder.native())) + texts::kSaveFailedReason +
           Text(Utf8ToGbk(reason)) + texts::kSaveFailedSaveAs;
}

// The system's words for an errno value, as strerror gives them in this locale.
std::string SystemWords(int error) {
    return std::strerror(error);
}

// The save handler over the real files: the chosen template's title and the picture held by
// 图片框1 in a fake window, the message shown recorded.
class SaveRun {
public:
    SaveRun(Files& files, const std::string& utf8Title, const Bytes& picture) : files_(files) {
        platform::WindowLayout layout;
        layout.name = kMainWindow;
        layout.controls = {
            {.name = "图片框1", .kind = ControlKind::PictureBox},
            {.name = "组合框1", .kind = ControlKind::ComboBox, .items = {"<placeholder>"}},
            {.name = "超级列表框1",
             .kind = ControlKind::ReportList,
             .columns = {{"id", 50}, {"t", 200}, {"a", 300}}},
        };
        fakes.form.CreateWindow(layout, {});
        const ControlRef list{kMainWindow, "超级列表框1"};
        const Text title = Text(texts::kTitleOpen) + Text(Utf8ToGbk(utf8Title)) + Text(texts::kTitleClose);
        fakes.form.SetCell(list, fakes.form.AppendRow(list), 1, title);
        fakes.form.AddItem({kMainWindow, "组合框1"}, title);
        fakes.form.Control(kMainWindow, "组合框1").selectedIndex = 1;
        fakes.form.SetPicture({kMainWindow, "图片框1"}, picture);
    }
    // The message SavePicture showed; it must show exactly one, titled 保存提示.
    Text Save() {
        Context ctx{fakes.form,       fakes.events,       fakes.messages,   fakes.web,
                    fakes.pageDriver, fakes.moduleLoader, files_,           fakes.clock,
                    fakes.settings,   fakes.skin,         fakes.fileDialogs};
        picture::SavePicture(ctx);
        if (fakes.messages.shown.size() != 1 || fakes.messages.shown[0].title != Text(texts::kSaveTitle))
            return Text("no single 保存提示 box");
        return fakes.messages.shown[0].text;
    }

private:
    fakes::FakePlatform fakes;
    Files& files_;
};

// A title whose UTF-8 file name is longer than one name may be (255 bytes), while its GBK
// form (200 bytes) passes every check of the title itself.
std::string LongTitle() {
    std::string title;
    for (int i = 0; i < 100; ++i) title += "长";
    return title;
}

// Ways to make a save fail, run in a child process.
void MakeFolderUnwritable(const fs::path& folder) {
    ::chmod(folder.c_str(), 0555);
    if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);  // root writes anywhere
}
void LetTheDiskFillUpHalfway(const fs::path& /*folder*/) {
    std::signal(SIGXFSZ, SIG_IGN);
    constexpr rlimit kLimit{16 * 1024, 16 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &kLimit);
}
void NoFault(const fs::path& /*folder*/) {}

// A fresh folder per test, removed afterwards.
class PosixFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plakaru-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override {
        // A mount a child made should never outlive it; if one does, it goes before the folder.
        std::ifstream mounts("/proc/self/mountinfo");
        for (std::string line; std::getline(mounts, line);) {
            std::istringstream fields(line);
            std::string id, parent, device, root, point;
            fields >> id >> parent >> device >> root >> point;
            if (point.rfind(folder_.native(), 0) == 0) ::umount2(point.c_str(), MNT_DETACH);
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
            if (entry.is_directory())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }

    [[nodiscard]] NativeFolder Folder() const { return {folder_.native()}; }
    // A link standing for the program file `program`, as /proc/self/exe stands for ours.
    [[nodiscard]] std::string LinkTo(const fs::path& program, const std::string& linkName) const {
        const fs::path link = folder_ / linkName;
        fs::create_symlink(program, link);
        return link.native();
    }

    fs::path folder_;
    PosixFiles files_;
};

TEST_F(PosixFilesTest, ProgramFolderIsTheFolderOfTheProgramFileInItsOwnBytes) {
    struct Row {
        const char* name;
        std::string link;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"the running program", "/proc/self/exe", std::string(TEST_PROGRAM_FOLDER)},
        {"a folder whose name is not UTF-8", LinkTo("/srv/\xFF\xFE plakaru/plakaru", "odd"),
         std::string("/srv/\xFF\xFE plakaru")},
        {"the root folder, without a trailing separator", LinkTo("/plakaru", "root"), std::string()},
        // Not the root folder: a save would then write /【title】.gif.
        {"the program's path cannot be read", (folder_ / "no-such-link").native(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<NativeFolder> folder = PosixFiles(row.link).ProgramFolder();
        ASSERT_EQ(folder.has_value(), row.expected.has_value());
        if (folder) {
            EXPECT_EQ(folder->native, *row.expected);
        }
    }
}

TEST_F(PosixFilesTest, WritesExactlyTheBytesUnderTheUtf8Name) {
    struct Row {
        const char* name;
        std::string content;
    };
    const Row rows[] = {
        {"【模板一】.gif", std::string("GIF89a\0\x01\xFF\r\n", 11)},
        {"empty.gif", ""},
        {"big.bin", std::string(1 << 20, '\x5A')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(files_.WriteFileReplacing(Folder(), Text(Utf8ToGbk(row.name)), Bytes(row.content)));
        EXPECT_EQ(ReadFile(folder_ / row.name), row.content);
    }
    EXPECT_EQ(Contents(folder_).size(), std::size(rows)) << "no temporary file is left behind";
}

TEST_F(PosixFilesTest, ReplacesAnExistingFile) {
    WriteFile(folder_ / "picture.gif", "an older and longer picture");
    ASSERT_TRUE(files_.WriteFileReplacing(Folder(), Text("picture.gif"), Bytes(std::string_view("new"))));
    EXPECT_EQ(Contents(folder_), (std::map<std::string, std::string>{{"picture.gif", "new"}}));
}

// A write that must not replace: a free name takes the file, anything already under the name
// stays as it is and is told apart by whether it holds exactly these bytes.
TEST_F(PosixFilesTest, ANewFileNeverReplacesWhatIsUnderItsName) {
    using NewFile = Files::NewFile;
    const std::string picture("GIF89a\0\x01 picture", 17);
    struct Row {
        const char* name;
        std::function<void(const fs::path& target)> arrange;
        NewFile outcome;
    };
    const Row rows[] = {
        {"a free name", [](const fs::path&) {}, NewFile::Written},
        {"the same bytes", [&](const fs::path& target) { WriteFile(target, picture); }, NewFile::SameContent},
        {"other bytes", [](const fs::path& target) { WriteFile(target, "an earlier picture"); },
         NewFile::OtherContent},
        {"the same bytes and more", [&](const fs::path& target) { WriteFile(target, picture + "!"); },
         NewFile::OtherContent},
        {"the bytes cut short", [&](const fs::path& target) { WriteFile(target, picture.substr(0, 16)); },
         NewFile::OtherContent},
        {"an empty file", [](const fs::path& target) { WriteFile(target, ""); }, NewFile::OtherContent},
        {"a folder", [](const fs::path& target) { fs::create_directory(target); }, NewFile::OtherContent},
        {"a link to nowhere", [](const fs::path& target) { fs::create_symlink("nowhere", target); },
         NewFile::OtherContent},
        {"a link to the same bytes",
         [&](const fs::path& target) {
             WriteFile(target.parent_path() / "elsewhere", picture);
             fs::create_symlink("elsewhere", target);
         },
         NewFile::OtherContent},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = folder_ / row.name;
        fs::create_directory(folder);
        const fs::path target = folder / "【模板】.gif";
        row.arrange(target);
        const auto before = Contents(folder);
        std::error_code error;
        const bool wasLink = fs::is_symlink(target, error);

        EXPECT_EQ(
            files_.WriteNewFile({folder.native()}, Text(Utf8ToGbk("【模板】.gif")), Bytes(picture)).outcome,
            row.outcome);
        if (row.outcome == NewFile::Written) {
            EXPECT_EQ(Contents(folder), (std::map<std::string, std::string>{{"【模板】.gif", picture}}));
        } else {
            EXPECT_EQ(Contents(folder), before) << "what was there stays, and no temporary file is left";
            EXPECT_EQ(fs::is_symlink(target, error), wasLink);
        }
    }
}

// Writers racing for one name: exactly one of them gets it, every other one is told the name is
// taken by other bytes, and the file holds the winner's picture whole.
TEST_F(PosixFilesTest, WritersRacingForANameNeverReplaceEachOther) {
    constexpr int kRounds = 20;
    constexpr int kWriters = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const fs::path folder = folder_ / std::to_string(round);
        fs::create_directory(folder);
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> writers;
        for (int writer = 0; writer < kWriters; ++writer) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(start[1]);
                char go = 0;
                static_cast<void>(::read(start[0], &go, 1));  // all of them at once
                PosixFiles files;
                const Files::NewFile outcome =
                    files
                        .WriteNewFile({folder.native()}, Text("p.gif"),
                                      Bytes(std::string(64 * 1024, static_cast<char>('a' + writer))))
                        .outcome;
                ::_exit(static_cast<int>(outcome));
            }
            writers.push_back(child);
        }
        ::close(start[0]);
        ::close(start[1]);  // the end of the pipe lets every writer go
        std::map<Files::NewFile, int> outcomes;
        char winner = 0;
        for (int writer = 0; writer < kWriters; ++writer) {
            int status = 0;
            ASSERT_EQ(::waitpid(writers[writer], &status, 0), writers[writer]);
            ASSERT_TRUE(WIFEXITED(status));
            const auto outcome = static_cast<Files::NewFile>(WEXITSTATUS(status));
            ++outcomes[outcome];
            if (outcome == Files::NewFile::Written) winner = static_cast<char>('a' + writer);
        }
        EXPECT_EQ(outcomes, (std::map<Files::NewFile, int>{{Files::NewFile::Written, 1},
                                                           {Files::NewFile::OtherContent, kWriters - 1}}));
        EXPECT_EQ(Contents(folder),
                  (std::map<std::string, std::string>{{"p.gif", std::string(64 * 1024, winner)}}));
    }
}

// On the disk through 保存: a second, different picture goes to (2), the box names it, and
// saving it again changes nothing.
TEST_F(PosixFilesTest, SavingADifferentPictureKeepsTheEarlierOne) {
    PosixFiles files(LinkTo(folder_ / "plakaru", "program"));
    const Bytes first(std::string_view("GIF89a first"));
    const Bytes second(std::string_view("GIF89a second"));
    const Text numbered =
        Text(texts::kSavedNumberedHead) + Text(Utf8ToGbk("【模板】(2).gif")) + texts::kSavedNumberedTail;
    const struct {
        const Bytes& picture;
        Text message;
    } saves[] = {{first, Text(texts::kSaveSucceeded)},
                 {second, numbered},
                 {second, numbered},
                 {first, Text(texts::kSaveSucceeded)}};
    for (const auto& save : saves) EXPECT_EQ(SaveRun(files, "模板", save.picture).Save(), save.message);
    EXPECT_EQ(Contents(folder_),
              (std::map<std::string, std::string>{
                  {"program", ""}, {"【模板】.gif", "GIF89a first"}, {"【模板】(2).gif", "GIF89a second"}}));
}

// The new file keeps the permissions of the one it replaces, whatever the umask gives a new
// file; a file marked read-only (its owner may not write it, though root could) stays as it was.
// A writer killed half-way through a picture (a second Ctrl+C, say) leaves the earlier picture
// whole under its name, never a cut one; what it did leave, its temporary file, goes with the
// next cleanup of the folder, which leaves alone what a live writer holds, what is not ours and
// what is too new to tell.
TEST_F(PosixFilesTest, AWriterKilledHalfWayLeavesTheOldPictureAndTheCleanupTakesWhatItLeft) {
    WriteFile(folder_ / "picture.gif", "the earlier picture");
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        PosixFiles files;
        files.WriteFileReplacing(Folder(), Text("picture.gif"),
                                 Bytes(std::string(std::size_t{256} << 20, 'x')));
        ::_exit(0);
    }
    // Killed once its bytes have started to land anywhere in the folder.
    const auto landed = [this] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder_, error)) {
            const std::uintmax_t size = fs::file_size(entry.path(), error);
            if (error) continue;  // gone again meanwhile
            if (entry.path().filename() == "picture.gif" ? size != 19 : size > 0) return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!landed() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ASSERT_TRUE(ReadFile(folder_ / "picture.gif") == "the earlier picture") << "a cut picture took its place";
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.path().filename() != "picture.gif") left.push_back(entry.path());
    ASSERT_EQ(left.size(), 1U) << "the killed write leaves its temporary file";

    // The killed writer's file, made a minute ago; a live writer's; newer leftovers; others'.
    const auto aMinuteAgo = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    fs::last_write_time(left[0], aMinuteAgo);
    WriteFile(folder_ / ".plakaru-77.tmp", "held by a writer");
    fs::last_write_time(folder_ / ".plakaru-77.tmp", aMinuteAgo);
    const int held = ::open((folder_ / ".plakaru-77.tmp").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    WriteFile(folder_ / ".plakaru-78.tmp", "just made");
    for (const char* others : {".plakaru-x.tmp", "other.tmp", ".plakaru-79.gif", "a.plakaru-80.tmp"}) {
        WriteFile(folder_ / others, "not ours");
        fs::last_write_time(folder_ / others, aMinuteAgo);
    }

    files_.RemoveLeftoverTemporaryFiles(Folder());
    ::close(held);

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename());
    EXPECT_EQ(names,
              (std::set<std::string>{"picture.gif", ".plakaru-77.tmp", ".plakaru-78.tmp", ".plakaru-x.tmp",
                                     "other.tmp", ".plakaru-79.gif", "a.plakaru-80.tmp"}));
}

TEST_F(PosixFilesTest, AReplacedFileKeepsItsModeAndAReadOnlyFileIsNotReplaced) {
    const mode_t umask = ::umask(022);
    const struct {
        const char* name;
        fs::perms mode;
        bool replaced;
    } rows[] = {
        {"private", fs::perms::owner_read | fs::perms::owner_write, true},
        {"shared with the group",
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
             fs::perms::others_read,
         true},
        {"read-only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false},
        {"read-only for the owner", fs::perms::owner_read | fs::perms::group_write, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path target = folder_ / (std::string(row.name) + ".gif");
        WriteFile(target, "old");
        fs::permissions(target, row.mode);
        const bool written = files_.WriteFileReplacing(Folder(), Text(target.filename().native()),
                                                       Bytes(std::string_view("new")));
        EXPECT_EQ(written, row.replaced);
        EXPECT_EQ(ReadFile(target), row.replaced ? "new" : "old");
        EXPECT_EQ(fs::status(target).permissions(), row.mode);
    }
    ::umask(umask);
    EXPECT_EQ(Contents(folder_).size(), std::size(rows)) << "no temporary file is left behind";
}

// The folder's bytes reach the file system unchanged; only the GBK name is converted.
TEST_F(PosixFilesTest, AFolderWhoseNameIsNotUtf8IsWrittenToUnderItsOwnName) {
    const fs::path odd = folder_ / "\xFF\xFE-\xB0\xA1";
    fs::create_directory(odd);
    PosixFiles files(LinkTo(odd / "plakaru", "program"));
    SaveRun run(files, "模板", Bytes(std::string_view("GIF89a")));
    EXPECT_EQ(run.Save(), Text(texts::kSaveSucceeded));
    EXPECT_EQ(Contents(odd), (std::map<std::string, std::string>{{"【模板】.gif", "GIF89a"}}));
}

// Each fault in a child process, which may give up its privileges or limit file sizes, and in
// a folder of its own: the box names the folder and the system's reason, the previous file is
// unchanged and no temporary file is left.
TEST_F(PosixFilesTest, AFailedSaveSaysSoAndLeavesTheFolderAsItWas) {
    struct Row {
        const char* name;
        std::string title;
        void (*arrange)(const fs::path& folder);
        std::string reason;  // UTF-8
    };
    const Row rows[] = {
        // Nor can the pictures folder be made in root's home, once root is given up.
        {"the folder cannot be written", "模板", MakeFolderUnwritable,
         GbkToUtf8(std::string_view(texts::kFaultNoPermission))},
        {"the disk fills up halfway through", "模板", LetTheDiskFillUpHalfway, SystemWords(EFBIG)},
        {"a title longer than a file name may be", LongTitle(), NoFault, SystemWords(ENAMETOOLONG)},
    };
    const Bytes picture(std::string("GIF89a") + std::string(64 * 1024, 'n'));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = folder_ / row.name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);  // the unprivileged child must be stopped by the mode only
        if (row.title.size() < 100) WriteFile(folder / ("【" + row.title + "】.gif"), "old");
        const auto before = Contents(folder);
        const std::string link = LinkTo(folder / "plakaru", std::string("link ") + row.name);
        const Text expected = FailedIn(folder, row.reason);
        EXPECT_EXIT(
            {
                row.arrange(folder);
                PosixFiles files(link);
                const Text message = SaveRun(files, row.title, picture).Save();
                if (message != expected)
                    std::fprintf(stderr, "shown: %s\n", GbkToUtf8(message.view()).c_str());
                std::_Exit(message == expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(Contents(folder), before);
    }
}

// Without the program's own path the save fails; it does not fall back to the root folder.
TEST_F(PosixFilesTest, AnUnreadableProgramPathFailsTheSave) {
    const std::string title = "plakaru-test-" + std::to_string(::getpid());
    const fs::path inRoot = "/【" + title + "】.gif";
    PosixFiles files((folder_ / "no-such-link").native());
    const Text message = SaveRun(files, title, Bytes(std::string_view("GIF89a"))).Save();
    const bool wroteIntoRoot = fs::exists(inRoot);
    if (wroteIntoRoot) fs::remove(inRoot);
    EXPECT_EQ(message, Text(texts::kSaveFailed));
    EXPECT_FALSE(wroteIntoRoot);
}

// The folder read-only for this process alone: a private mount namespace (a user namespace as
// well when not root) with the folder bind-mounted over itself read-only. False when the system
// allows neither.
// In a mount namespace of this process's own (root needs no user namespace for it, and a chroot
// or a container that refuses user namespaces still allows it): the folder bound onto itself,
// that mount made private, then read-only, so that nothing of it reaches the other processes.
// The whole tree is made private first where it can be; in a chroot "/" is no mount point and
// cannot be.
bool MakeFolderReadOnlyHere(const fs::path& folder) {
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_PRIVATE, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

bool ReadOnlyMountsAreAllowed() {
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(MakeFolderReadOnlyHere(fs::temp_directory_path()) ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A program folder that turns new files away, as an installed program's does, sends the picture
// to Plakaru in the user's pictures folder (made when missing) and the box names that folder; a
// pictures folder that cannot be made fails the save. Each save runs in a child process that
// makes the program's folder read-only or gives up root, with its own home folder.
TEST_F(PosixFilesTest, ARefusedProgramFolderSavesIntoThePicturesFolder) {
    enum class Refusal { None, ReadOnlyFileSystem, PermissionDenied };
    struct Row {
        const char* name;
        Refusal refusal;
        std::string userDirs;      // the desktop's user-dirs.dirs; empty: none
        std::string blockingFile;  // a file in the home folder that stands where a folder must go
        std::string savedIn;       // the folder the picture lands in, under home; empty: "保存失败"
    };
    const Row rows[] = {
        {"writable program folder", Refusal::None, "", "", "<program>"},
        {"read-only file system, desktop pictures folder", Refusal::ReadOnlyFileSystem,
         "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/图片\"\n", "",
         "图片/Plakaru"},
        {"permission denied, no desktop folders: the home folder", Refusal::PermissionDenied, "", "",
         "Plakaru"},
        {"read-only file system, the folder cannot be made", Refusal::ReadOnlyFileSystem,
         "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "Pictures/Plakaru", ""},
    };
    const bool mountsAllowed = ReadOnlyMountsAreAllowed();
    bool skipped = false;
    const Bytes picture(std::string("GIF89a\0\x01\xFF picture", 18));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.refusal == Refusal::ReadOnlyFileSystem && !mountsAllowed) {
            skipped = true;
            continue;
        }
        const fs::path program = folder_ / (std::string(row.name) + " program");
        const fs::path home = folder_ / (std::string(row.name) + " home");
        fs::create_directories(program);
        fs::create_directories(home / ".config");
        fs::permissions(home, fs::perms::all);
        fs::permissions(home / ".config", fs::perms::all);
        if (!row.userDirs.empty()) WriteFile(home / ".config" / "user-dirs.dirs", row.userDirs);
        if (!row.blockingFile.empty()) {
            fs::create_directories((home / row.blockingFile).parent_path());
            WriteFile(home / row.blockingFile, "not a folder");
        }
        const fs::path savedIn = row.savedIn == "<program>" ? program : home / row.savedIn;
        // Where the pictures folder cannot be made, the program folder's refusal is the reason.
        const Text expected =
            row.savedIn.empty()
                ? FailedIn(program, row.refusal == Refusal::ReadOnlyFileSystem
                                        ? GbkToUtf8(std::string_view(texts::kFaultReadOnly))
                                        : GbkToUtf8(std::string_view(texts::kFaultNoPermission)))
            : savedIn == program
                ? Text(texts::kSaveSucceeded)
                : Text(texts::kSavedAt) + Text(Utf8ToGbk((savedIn / "【模板】.gif").native()));
        const std::string link = LinkTo(program / "plakaru", std::string("link ") + row.name);
        EXPECT_EXIT(
            {
                ::setenv("HOME", home.c_str(), 1);
                ::unsetenv("XDG_CONFIG_HOME");
                if (row.refusal == Refusal::ReadOnlyFileSystem && !MakeFolderReadOnlyHere(program))
                    std::_Exit(4);
                if (row.refusal == Refusal::PermissionDenied) MakeFolderUnwritable(program);
                PosixFiles files(link);
                const Text message = SaveRun(files, "模板", picture).Save();
                if (message != expected)
                    std::fprintf(stderr, "shown: %s\n", GbkToUtf8(message.view()).c_str());
                std::_Exit(message == expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
        if (row.savedIn.empty()) {
            EXPECT_TRUE(Contents(program).empty());
            continue;
        }
        EXPECT_EQ(Contents(savedIn),
                  (std::map<std::string, std::string>{{"【模板】.gif", std::string(picture.view())}}));
        if (savedIn != program) {
            EXPECT_TRUE(Contents(program).empty());
        }
    }
    if (skipped)
        GTEST_SKIP()
            << "this system gives no process a mount namespace of its own: the read-only rows were not run";
}

// What each failure tells the user, and which of them send the save to the pictures folder.
TEST(PosixFilesRefusal, EachFailureHasItsKindAndTheSystemsWordsAndOnlyRefusalsSendTheSaveElsewhere) {
    using Kind = FileFault::Kind;
    const struct {
        int error;
        Kind kind;
        bool refusal;
    } rows[] = {{EACCES, Kind::NoPermission, true}, {EPERM, Kind::NoPermission, true},
                {EROFS, Kind::ReadOnly, true},      {ENOSPC, Kind::NoSpace, false},
                {EDQUOT, Kind::NoSpace, false},     {EIO, Kind::Other, false},
                {ENOENT, Kind::Other, false},       {ENAMETOOLONG, Kind::Other, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::strerror(row.error));
        const FileFault fault = FaultOfError(row.error);
        EXPECT_EQ(fault.kind, row.kind);
        EXPECT_EQ(fault.systemMessage, Text(SystemWords(row.error)));
        EXPECT_EQ(IsRefusal(row.error), row.refusal);
    }
}

// A replacing write that fails keeps its reason for the caller (a batch stops at a full disk):
// the fault of the step that failed, in the system's words.
TEST(PosixFilesRefusal, AFailedReplacingWriteKeepsItsReason) {
    PosixFiles files;
    EXPECT_EQ(files.LastWriteFailure(), FileFault{}) << "nothing has failed yet";
    ASSERT_FALSE(files.WriteFileReplacing(NativeFolder{"/nonexistent-plakaru-folder"}, Text("a.gif"),
                                          Bytes(std::string("x"))));
    EXPECT_EQ(files.LastWriteFailure(), FaultOfError(ENOENT));
}

// A real full disk: a small tmpfs mounted for the test. The mount is made in a child process
// with a mount namespace of its own, inside a new user namespace where any user may mount a
// tmpfs; root where user namespaces are off still gets the mount namespace.
class MountedTmpfs {
public:
    MountedTmpfs(const fs::path& at, const char* options) : at_(at) {
        fs::create_directory(at_);
        mounted_ = ::mount("plakaru-test", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
    }
    MountedTmpfs(const MountedTmpfs&) = delete;
    MountedTmpfs& operator=(const MountedTmpfs&) = delete;
    ~MountedTmpfs() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    [[nodiscard]] bool mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

bool WriteProcFile(const char* path, const std::string& content) {
    std::ofstream out(path);
    out << content;
    out.flush();
    return static_cast<bool>(out);
}

// Makes this process the root of a user namespace of its own (mapped to the user it was) with
// its own mount namespace, or, where the kernel allows no user namespace, gives root its own
// mount namespace alone. Mounts made afterwards are seen by nobody else.
bool EnterOwnMountNamespace() {
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        if (!WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", "0 " + uid + " 1") ||
            !WriteProcFile("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // In a chroot "/" is no mount point and cannot be made private; what the test mounts then
    // stays under its own folder, which TearDown clears of any mount left behind.
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    return true;
}

constexpr int kNoNamespace = 100;

// `body`'s exit status, run in a child in a mount namespace of its own; kNoNamespace when the
// system gives none.
int InOwnMountNamespace(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(EnterOwnMountNamespace() ? body() : kNoNamespace);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(PosixFilesTest, AFullDiskFailsTheSaveAndKeepsThePreviousFile) {
    const fs::path disk = folder_ / "disk";
    const std::string link = LinkTo(disk / "plakaru", "program");
    // A home of its own: a save that wrongly fell back would land here, not in the tester's.
    const fs::path home = folder_ / "home";
    fs::create_directories(home);
    // Each step that goes wrong exits with its own number.
    const int outcome = InOwnMountNamespace([&] {
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        const MountedTmpfs tmpfs(disk, "size=64k,mode=0755");
        if (!tmpfs.mounted()) return 1;
        WriteFile(disk / "【模板】.gif", "old");
        const auto before = Contents(disk);
        PosixFiles files(link);
        // "保存失败：无法写入文件夹", the folder, "原因：磁盘空间不足", and 另存为… to go elsewhere.
        const Text full = Text(Utf8ToGbk("保存失败：无法写入文件夹\r\n" + disk.native() +
                                         "\r\n原因：磁盘空间不足\r\n"
                                         "可以右键点击图片，选择“另存为…”，保存到别的文件夹。"));
        if (SaveRun(files, "模板", Bytes("GIF89a" + std::string(1 << 20, 'n'))).Save() != full) return 2;
        if (Contents(disk) != before || !fs::is_empty(home)) return 3;
        // The space the half-written temporary file took is free again: a small picture fits,
        // beside the earlier one.
        if (SaveRun(files, "模板", Bytes("GIF89a" + std::string(16 * 1024, 's'))).Save() !=
            Text(texts::kSavedNumberedHead) + Text(Utf8ToGbk("【模板】(2).gif")) + texts::kSavedNumberedTail)
            return 4;
        return 0;
    });
    if (outcome == kNoNamespace) GTEST_SKIP() << "this system gives the test no mount namespace of its own";
    EXPECT_EQ(outcome, 0) << "1: no tmpfs, 2: the save did not fail naming the folder and the full disk, "
                             "3: the disk or the home folder changed, "
                             "4: a small save failed";
}

// The files as a store by name, as the picture service's cache uses them.
TEST_F(PosixFilesTest, AStoreByNameListsReadsMarksAndRemovesItsFilesOnly) {
    PosixFiles files;
    const NativeFolder store{(folder_ / "store" / "deeper").native()};
    ASSERT_TRUE(files.MakeFolder(store));
    ASSERT_TRUE(files.MakeFolder(store));  // already there
    ASSERT_TRUE(files.WriteFileReplacing(store, Text("old"), Bytes(std::string("old bytes"))));
    ASSERT_TRUE(files.WriteFileReplacing(store, Text("new"), Bytes(std::string("new\0bytes", 9))));
    WriteFile(fs::path(store.native) / ".hidden", "hidden");
    fs::create_directory(fs::path(store.native) / "folder");
    fs::create_symlink(fs::path(store.native) / "old", fs::path(store.native) / "link");
    // "old" written long ago, "new" now: then "old" is used.
    fs::last_write_time(fs::path(store.native) / "old",
                        fs::file_time_type::clock::now() - std::chrono::hours(24));
    fs::last_write_time(fs::path(store.native) / "new",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    auto listed = files.ListFiles(store);
    ASSERT_EQ(listed.size(), 2u) << "only the regular files that are not hidden";
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a.lastUsed < b.lastUsed; });
    EXPECT_EQ(listed[0].name, Text("old"));
    EXPECT_EQ(listed[1].name, Text("new"));
    EXPECT_EQ(listed[1].bytes, 9u);
    files.MarkUsed(store, Text("old"));
    listed = files.ListFiles(store);
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a.lastUsed < b.lastUsed; });
    EXPECT_EQ(listed[1].name, Text("old"));

    EXPECT_EQ(files.ReadFile(store, Text("new"), 9), Bytes(std::string("new\0bytes", 9)));
    EXPECT_EQ(files.ReadFile(store, Text("new"), 8), std::nullopt) << "past the limit";
    EXPECT_EQ(files.ReadFile(store, Text("link"), 100), std::nullopt) << "a link is not followed";
    EXPECT_EQ(files.ReadFile(store, Text("folder"), 100), std::nullopt);
    EXPECT_EQ(files.ReadFile(store, Text("missing"), 100), std::nullopt);
    EXPECT_TRUE(files.RemoveFile(store, Text("old")));
    EXPECT_FALSE(files.RemoveFile(store, Text("old")));
    EXPECT_EQ(files.ListFiles(store).size(), 1u);
    WriteFile(folder_ / "plain", "a file where a folder should be");
    EXPECT_FALSE(files.MakeFolder({(folder_ / "plain" / "store").native()}));
}

}  // namespace
}  // namespace plakaru::platform
