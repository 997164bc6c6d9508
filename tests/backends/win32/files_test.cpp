// Files on Windows: the atomic replace, the names Windows refuses, and GBK names whose second
// byte reads as a separator.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "backends/win32/owned_win32_handle.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_files.h"

namespace plakaru::platform::win32 {
namespace {

std::string ReadWhole(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A fresh folder under the temporary folder, removed with everything in it.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0U);
        folder_ = std::wstring(temp) + L"plakaru-files-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    void TearDown() override {
        for (const std::wstring& name : Entries()) DeleteFileW((folder_ + L"\\" + name).c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    [[nodiscard]] NativeFolder Folder() const { return FolderFromWide(folder_); }
    bool Write(const std::string& gbkName, std::string_view content) {
        return files.WriteFileReplacing(Folder(), Text(gbkName), Bytes(content));
    }
    [[nodiscard]] std::wstring WidePathOf(const std::string& gbkName) const {
        return folder_ + L"\\" + GbkToWide(gbkName);
    }
    [[nodiscard]] std::vector<std::wstring> Entries() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

    Win32Files files;
    std::wstring folder_;
};

TEST_F(FilesTest, ReplacesTheWholeFileAndLeavesNothingElseBehind) {
    const std::string name = "\xA1\xBEpicture\xA1\xBF.gif";  // 【picture】.gif
    ASSERT_TRUE(Write(name, "old bytes, longer than the new"));
    const std::string fresh("new\0bytes\r\n", 11);
    ASSERT_TRUE(Write(name, fresh));
    EXPECT_EQ(ReadWhole(WidePathOf("\xA1\xBEpicture\xA1\xBF.gif")), fresh);
    ASSERT_EQ(Entries().size(), 1U);
    EXPECT_EQ(Entries()[0], L"\u3010picture\u3011.gif");
}

// A write that must not replace: a free name takes the file; anything already under the name
// stays as it is and is told apart by whether it holds exactly these bytes.
TEST_F(FilesTest, ANewFileNeverReplacesWhatIsUnderItsName) {
    using NewFile = Files::NewFile;
    const std::string picture("GIF89a\0\x01 picture", 17);
    const std::string name = "\xA1\xBEpicture\xA1\xBF.gif";  // 【picture】.gif
    struct Row {
        const char* name;
        std::optional<std::string> before;  // the file's bytes beforehand; none: no file
        bool readOnly;
        bool folder;  // a folder stands under the name
        NewFile outcome;
    };
    const Row rows[] = {
        {"a free name", std::nullopt, false, false, NewFile::Written},
        {"the same bytes", picture, false, false, NewFile::SameContent},
        {"the same bytes in a read-only file", picture, true, false, NewFile::SameContent},
        {"other bytes", "an earlier picture", false, false, NewFile::OtherContent},
        {"other bytes in a read-only file", "an earlier picture", true, false, NewFile::OtherContent},
        {"the same bytes and more", picture + "!", false, false, NewFile::OtherContent},
        {"the bytes cut short", picture.substr(0, 16), false, false, NewFile::OtherContent},
        {"a folder", std::nullopt, false, true, NewFile::OtherContent},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::wstring target = WidePathOf(name);
        if (row.folder) {
            ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
        }
        if (row.before) {
            ASSERT_TRUE(Write(name, *row.before));
        }
        if (row.readOnly) SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);

        EXPECT_EQ(files.WriteNewFile(Folder(), Text(name), Bytes(picture)).outcome, row.outcome);
        EXPECT_EQ(Entries().size(), 1U) << "one file under the name, no temporary file";
        if (!row.folder) {
            EXPECT_EQ(ReadWhole(target), row.outcome == NewFile::Written ? picture : *row.before);
        }
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(target.c_str());
        RemoveDirectoryW(target.c_str());
    }
}

// One writer of the race below: waits for the start, then writes its own bytes under the name.
struct Writer {
    NativeFolder folder;
    std::string content;
    HANDLE start = nullptr;
    Files::NewFile outcome = Files::NewFile::Failed;

    static DWORD WINAPI Write(void* argument) {
        auto* writer = static_cast<Writer*>(argument);
        WaitForSingleObject(writer->start, INFINITE);
        Win32Files own;
        writer->outcome = own.WriteNewFile(writer->folder, Text("p.gif"), Bytes(writer->content)).outcome;
        return 0;
    }
};

// Writers racing for one name (threads of this process, each its own write): exactly one gets
// it, every other one is told the name is taken by other bytes, and the file holds the winner's
// picture whole.
TEST_F(FilesTest, WritersRacingForANameNeverReplaceEachOther) {
    constexpr int kRounds = 10;
    constexpr int kWriters = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const OwnedHandle start(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::vector<Writer> writers(kWriters);
        std::vector<HANDLE> threads;
        for (int i = 0; i < kWriters; ++i) {
            writers[i] = {Folder(), std::string(64 * 1024, static_cast<char>('a' + i)), start.get()};
            threads.push_back(CreateThread(nullptr, 0, &Writer::Write, &writers[i], 0, nullptr));
            ASSERT_NE(threads.back(), nullptr);
        }
        SetEvent(start.get());
        WaitForMultipleObjects(kWriters, threads.data(), TRUE, INFINITE);
        for (HANDLE thread : threads) CloseHandle(thread);
        int written = 0;
        int taken = 0;
        std::string winner;
        for (const Writer& writer : writers) {
            if (writer.outcome == Files::NewFile::Written) {
                ++written;
                winner = writer.content;
            }
            if (writer.outcome == Files::NewFile::OtherContent) ++taken;
        }
        EXPECT_EQ(written, 1);
        EXPECT_EQ(taken, kWriters - 1);
        EXPECT_EQ(ReadWhole(WidePathOf("p.gif")), winner);
        EXPECT_EQ(Entries().size(), 1U);
        DeleteFileW(WidePathOf("p.gif").c_str());
    }
}

// What a write killed half-way left (its temporary file) goes with the next cleanup; a file a
// writer still holds open stays, as DeleteFileW documents: it fails for a file that is open
// and not shared for deleting (the writer shares nothing). Files not named as ours stay too.
TEST_F(FilesTest, TheCleanupTakesWhatAKilledWriteLeftAndNothingElse) {
    for (const wchar_t* name : {L".plakaru-123.tmp", L".plakaru-77.tmp", L".plakaru-x.tmp",
                                L".plakaru-5.tmp.gif", L"other.tmp", L"a.plakaru-6.tmp"}) {
        const OwnedHandle file(CreateFileW((folder_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(file.get(), INVALID_HANDLE_VALUE);
    }
    const OwnedHandle held(CreateFileW((folder_ + L"\\.plakaru-77.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);

    files.RemoveLeftoverTemporaryFiles(Folder());

    std::vector<std::wstring> left = Entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::wstring>{L".plakaru-5.tmp.gif", L".plakaru-77.tmp", L".plakaru-x.tmp",
                                               L"a.plakaru-6.tmp", L"other.tmp"}));
}

// A cleanup (another copy of the program starting, say) while saves are under way takes none of
// their temporary files: a save holds its file open, unshared, from its making until the rename
// is done, and renames it through that handle (SetFileInformationByHandle with FileRenameInfo,
// which needs the handle's DELETE access). DeleteFileW "fails if an application attempts to
// delete a file that has other handles open for normal I/O". Both kinds of save, many times
// over, with the cleanup running all the while on a thread of its own.
TEST_F(FilesTest, ACleanupDuringSavesTakesNoneOfTheirFiles) {
    struct Cleaner {
        Win32Files* files;
        NativeFolder folder;
        volatile LONG stop = 0;
        static DWORD WINAPI Run(void* self) {
            auto* cleaner = static_cast<Cleaner*>(self);
            while (InterlockedCompareExchange(&cleaner->stop, 0, 0) == 0)
                cleaner->files->RemoveLeftoverTemporaryFiles(cleaner->folder);
            return 0;
        }
    } cleaner{&files, Folder()};
    const OwnedHandle thread(CreateThread(nullptr, 0, &Cleaner::Run, &cleaner, 0, nullptr));
    ASSERT_TRUE(thread);
    const std::string content(4096, 'p');
    int failedReplaces = 0;
    int failedNewFiles = 0;
    for (int save = 0; save < 300; ++save) {
        if (!Write("p.gif", content)) ++failedReplaces;
        const std::string name = "n" + std::to_string(save) + ".gif";
        if (files.WriteNewFile(Folder(), Text(name), Bytes(content)).outcome != Files::NewFile::Written)
            ++failedNewFiles;
    }
    InterlockedExchange(&cleaner.stop, 1);
    WaitForSingleObject(thread.get(), INFINITE);
    EXPECT_EQ(failedReplaces, 0);
    EXPECT_EQ(failedNewFiles, 0);
    EXPECT_EQ(ReadWhole(WidePathOf("p.gif")), content);
    EXPECT_EQ(Entries().size(), 301U);  // no temporary file is left either
}

// The second byte of 乗 (81 5C) is the byte of '\', that of 亅 (81 7C) the byte of '|'.
TEST_F(FilesTest, AGbkNameWhoseSecondByteReadsAsASeparatorIsOneName) {
    const std::string name = "\xA1\xBE\x81\x5C\x81\x7C\xA1\xBF.gif";
    EXPECT_TRUE(files.AcceptsFileName(Text(name)));
    ASSERT_TRUE(Write(name, "gif"));
    ASSERT_EQ(Entries().size(), 1U);
    EXPECT_EQ(Entries()[0], L"\u3010\u4E57\u4E85\u3011.gif");
    EXPECT_EQ(ReadWhole(WidePathOf(name)), "gif");
}

TEST_F(FilesTest, RefusesTheNamesWindowsReservesAndWritesNothing) {
    const struct {
        const char* name;
        bool accepted;
    } rows[] = {
        {"CON", false},
        {"con", false},
        {"Prn.gif", false},
        {"AUX.tar.gz", false},
        {"NUL", false},
        {"COM1", false},
        {"com9.txt", false},
        {"LPT1", false},
        {"lpt9.gif", false},
        {"CON .gif", false},
        {"a<b", false},
        {"a>b", false},
        {"a:b", false},
        {"a\"b", false},
        {"a|b", false},
        {"a?b", false},
        {"a*b", false},
        {"title.", false},
        {"title ", false},
        {"COM0", true},
        {"COM10", true},
        {"CONSOLE", true},
        {"NULL.gif", true},
        {"LPT", true},
        {"\xA1\xBE"
         "CON\xA1\xBF.gif",
         true},  // 【CON】.gif names no device
        {"a\\b", false},
        {"a/b", false},
        {"a\tb", false},
        {".hidden", true},
        {"a.b c", true},
        {"CONIN$", false},
        {"conout$.gif", false},
        {"COM\x81\x30\x86\x31", false},      // COM¹
        {"lpt\x81\x30\x85\x36.gif", false},  // lpt³.gif
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(files.AcceptsFileName(Text(row.name)), row.accepted);
        if (!row.accepted) {
            EXPECT_FALSE(Write(row.name, "x"));
        }
    }
    EXPECT_TRUE(Entries().empty());
}

// A target that cannot be replaced (held open without sharing) keeps its old bytes, and the
// temporary file is gone again.
TEST_F(FilesTest, AFailedReplaceKeepsTheOldFile) {
    ASSERT_TRUE(Write("held.gif", "old"));
    {
        const OwnedHandle held(CreateFileW(WidePathOf("held.gif").c_str(), GENERIC_READ, 0, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
        EXPECT_FALSE(Write("held.gif", "new"));
        // The move over a file opened without sharing is refused; the files say so.
        EXPECT_FALSE(files.LastWriteFailure().systemMessage.empty());
        EXPECT_NE(files.LastWriteFailure().kind, FileFault::Kind::NoSpace);
    }
    EXPECT_EQ(ReadWhole(WidePathOf("held.gif")), "old");
    EXPECT_EQ(Entries().size(), 1U);
    EXPECT_FALSE(files.WriteFileReplacing(FolderFromWide(folder_ + L"\\missing folder"), Text("x.gif"),
                                          Bytes(std::string_view("x"))));
    // CreateFileW in a folder that does not exist fails with ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(files.LastWriteFailure(), FaultOfError(ERROR_PATH_NOT_FOUND));
}

// What each failure tells the user, by the documented System Error Codes: ERROR_DISK_FULL ("There
// is not enough space on the disk") and ERROR_HANDLE_DISK_FULL ("The disk is full") a full disk,
// ERROR_ACCESS_DENIED no permission, ERROR_WRITE_PROTECT ("The media is write protected") a
// write-protected disk. Every kind keeps the system's own words, which FormatMessageW gives for a
// system error code (FORMAT_MESSAGE_FROM_SYSTEM), without the line break and full stop that end them.
TEST(FilesFaults, EachFailureHasItsKindAndTheSystemsWords) {
    using Kind = FileFault::Kind;
    const struct {
        DWORD error;
        Kind kind;
    } rows[] = {
        {ERROR_DISK_FULL, Kind::NoSpace},          {ERROR_HANDLE_DISK_FULL, Kind::NoSpace},
        {ERROR_ACCESS_DENIED, Kind::NoPermission}, {ERROR_WRITE_PROTECT, Kind::ReadOnly},
        {ERROR_PATH_NOT_FOUND, Kind::Other},       {ERROR_FILENAME_EXCED_RANGE, Kind::Other},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        const FileFault fault = FaultOfError(row.error);
        EXPECT_EQ(fault.kind, row.kind);
        const std::string message = fault.systemMessage.str();
        ASSERT_FALSE(message.empty());
        EXPECT_NE(message.back(), '\n');
        EXPECT_NE(message.back(), '.');
    }
}

// A new file that cannot be written says why: in a folder that is not there, CreateFileW fails
// with ERROR_PATH_NOT_FOUND ("The system cannot find the path specified"); on a full disk
// WriteFile fails with ERROR_DISK_FULL, run where the test is given a full folder
// (PLAKARU_FULL_FOLDER, a tmpfs of a few pages, see with_full_disk.sh). Nothing stays behind.
TEST_F(FilesTest, ANewFileThatCannotBeWrittenSaysWhy) {
    const Files::NewFileResult missing = files.WriteNewFile(FolderFromWide(folder_ + L"\\missing folder"),
                                                            Text("x.gif"), Bytes(std::string_view("x")));
    EXPECT_EQ(missing.outcome, Files::NewFile::Failed);
    EXPECT_EQ(missing.fault, FaultOfError(ERROR_PATH_NOT_FOUND));

    const DWORD length = GetEnvironmentVariableW(L"PLAKARU_FULL_FOLDER", nullptr, 0);
    if (length == 0) GTEST_SKIP() << "no full disk given (PLAKARU_FULL_FOLDER)";
    std::wstring full(length, L'\0');
    full.resize(GetEnvironmentVariableW(L"PLAKARU_FULL_FOLDER", full.data(), length));
    const Files::NewFileResult result =
        files.WriteNewFile(FolderFromWide(full), Text("big.gif"), Bytes(std::string(1 << 20, 'x')));
    EXPECT_EQ(result.outcome, Files::NewFile::Failed);
    EXPECT_EQ(result.fault.kind, FileFault::Kind::NoSpace);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((full + L"\\*").c_str(), &found);
    int entries = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (std::wstring_view(found.cFileName) != L"." && std::wstring_view(found.cFileName) != L"..")
                ++entries;
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(entries, 0) << "no temporary file stays on the full disk";
}

// The folder goes to the file system as its UTF-16 units, never through GBK: a name outside
// GBK's characters is written to under its own name, and even an unpaired surrogate (which the
// GB18030 code page cannot carry, and Wine's file system cannot hold) keeps its unit.
TEST_F(FilesTest, AFolderWithoutAGbkNameIsWrittenToUnderItsOwnName) {
    const std::wstring sub = folder_ + L"\\\U0001F600 \u00E9";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    EXPECT_TRUE(files.WriteFileReplacing(FolderFromWide(sub), Text("a.gif"), Bytes(std::string_view("in"))));
    EXPECT_EQ(ReadWhole(sub + L"\\a.gif"), "in");
    DeleteFileW((sub + L"\\a.gif").c_str());
    EXPECT_TRUE(RemoveDirectoryW(sub.c_str()));

    const std::wstring unpaired = folder_ + L"\\half \xD800";
    EXPECT_EQ(WideFromFolder(FolderFromWide(unpaired)), unpaired);
}

// The new file keeps the attributes of the one it replaces; a read-only file stays as it was.
TEST_F(FilesTest, AReplacedFileKeepsItsAttributesAndAReadOnlyFileIsNotReplaced) {
    const struct {
        const char* name;
        DWORD attributes;
        bool replaced;
    } rows[] = {
        {"plain.gif", FILE_ATTRIBUTE_ARCHIVE, true},
        {"hidden.gif", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, true},
        {"read-only.gif", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Write(row.name, "old"));
        ASSERT_TRUE(SetFileAttributesW(WidePathOf(row.name).c_str(), row.attributes));
        EXPECT_EQ(Write(row.name, "new"), row.replaced);
        EXPECT_EQ(ReadWhole(WidePathOf(row.name)), row.replaced ? "new" : "old");
        EXPECT_EQ(GetFileAttributesW(WidePathOf(row.name).c_str()), row.attributes);
        SetFileAttributesW(WidePathOf(row.name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_EQ(Entries().size(), std::size(rows)) << "no temporary file is left behind";
}

TEST(LongPathForm, LiftsTheLengthLimitOfPathsOnADriveOrAShare) {
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } rows[] = {
        {L"C:\\Users\\pat\\Pictures", L"\\\\?\\C:\\Users\\pat\\Pictures"},
        {L"c:/users/pat", L"\\\\?\\c:\\users\\pat"},
        {L"C:", L"\\\\?\\C:"},  // a drive's root, as a folder without its separator
        {L"\\\\server\\share\\cards", L"\\\\?\\UNC\\server\\share\\cards"},
        {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
        {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
        // Paths the system must read itself stay as they are.
        {L"C:\\a\\..\\b", L"C:\\a\\..\\b"},
        {L"C:\\a\\.\\b", L"C:\\a\\.\\b"},
        {L"C:\\a\\\\b", L"C:\\a\\\\b"},
        {L"C:\\a\\", L"C:\\a\\"},
        {L"\\rooted", L"\\rooted"},
        {L"relative\\folder", L"relative\\folder"},
        {L"C:relative", L"C:relative"},
        {L"", L""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(WideToGbk(row.path));
        EXPECT_EQ(LongPathForm(row.path), row.expected);
    }
}

// A folder whose path is longer than 260 characters is written to like any other.
TEST_F(FilesTest, AFolderWithALongPathIsWrittenTo) {
    std::wstring deep = L"\\\\?\\" + folder_;
    std::vector<std::wstring> made;
    while (deep.size() < 400) {
        deep += L"\\" + std::wstring(60, L'd');
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
        made.push_back(deep);
    }
    const std::wstring plain = deep.substr(4);
    EXPECT_TRUE(
        files.WriteFileReplacing(FolderFromWide(plain), Text("long.gif"), Bytes(std::string_view("far"))));
    EXPECT_EQ(ReadWhole(deep + L"\\long.gif"), "far");
    DeleteFileW((deep + L"\\long.gif").c_str());
    for (auto at = made.rbegin(); at != made.rend(); ++at) RemoveDirectoryW(at->c_str());
}

TEST(Win32Files, TheProgramFolderHoldsTheProgramFile) {
    const std::optional<NativeFolder> folder = Win32Files().ProgramFolder();
    ASSERT_TRUE(folder);
    const std::wstring path = WideFromFolder(*folder);
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.back(), L'\\');
    const std::wstring program = path + L"\\win32_backend_tests.exe";
    EXPECT_NE(GetFileAttributesW(program.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace plakaru::platform::win32
