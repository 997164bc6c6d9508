#include "platform/linux/posix_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/gbk_codec.h"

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

// Ways to make a write fail, run in a child process.
void MakeFolderUnwritable(const fs::path& folder) {
    ::chmod(folder.c_str(), 0555);
    if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);  // root writes anywhere
}
void LetTheDiskFillUpHalfway(std::size_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}
[[noreturn]] void ExitWithWriteResult(PosixFiles& files, const Text& path, const Bytes& content) {
    std::_Exit(files.WriteFileReplacing(path, content) ? 1 : 0);
}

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
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
    }

    // The path as the program's core holds it: GBK.
    [[nodiscard]] Text GbkPath(const std::string& utf8Name) const {
        return Text(Utf8ToGbk((folder_ / utf8Name).string()));
    }
    [[nodiscard]] std::size_t EntriesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
    PosixFiles files_;
};

TEST_F(PosixFilesTest, ProgramFolderIsTheFolderOfTheRunningProgram) {
    EXPECT_EQ(files_.ProgramFolder(), Text(Utf8ToGbk(TEST_PROGRAM_FOLDER)));
    EXPECT_NE(files_.ProgramFolder().view().back(), '/');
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
        ASSERT_TRUE(files_.WriteFileReplacing(GbkPath(row.name), Bytes(row.content)));
        EXPECT_EQ(ReadFile(folder_ / row.name), row.content);
    }
    EXPECT_EQ(EntriesInFolder(), std::size(rows)) << "no temporary file is left behind";
}

TEST_F(PosixFilesTest, ReplacesAnExistingFile) {
    WriteFile(folder_ / "picture.gif", "an older and longer picture");
    ASSERT_TRUE(files_.WriteFileReplacing(GbkPath("picture.gif"), Bytes(std::string_view("new"))));
    EXPECT_EQ(ReadFile(folder_ / "picture.gif"), "new");
    EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(PosixFilesTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    WriteFile(folder_ / "picture.gif", "old");
    const Text path = GbkPath("picture.gif");
    const Bytes content(std::string(64 * 1024, 'n'));
    // Each case runs in a child process, which may give up its privileges or limit file sizes.
    EXPECT_EXIT((MakeFolderUnwritable(folder_), ExitWithWriteResult(files_, path, content)),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT((LetTheDiskFillUpHalfway(content.size() / 2), ExitWithWriteResult(files_, path, content)),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(folder_ / "picture.gif"), "old");
    EXPECT_EQ(EntriesInFolder(), 1u);
}

}  // namespace
}  // namespace plakaru::platform
