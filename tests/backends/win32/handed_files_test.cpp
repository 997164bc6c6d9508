// The files of drags and copies on Windows: written through the wide calls under their Chinese
// names into a folder of the picture's own, refused for names that are no plain Windows name,
// and removed at a start once nobody wrote them for a day.

#include "backends/win32/handed_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "backends/win32/owned_win32_handle.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/windows_api.h"

namespace plakaru::platform::win32 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names the folder holds, as the file system lists them.
std::vector<std::wstring> Listed(const fs::path& folder) {
    std::vector<std::wstring> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().wstring());
    return names;
}

// Sets the folder's last write back by `age`, as a folder nobody wrote into since.
void AgeFolder(const fs::path& folder, std::chrono::hours age) {
    const OwnedHandle handle(::CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_NE(handle.get(), INVALID_HANDLE_VALUE);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart -=
        static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::seconds>(age).count()) * 10'000'000ULL;
    const FILETIME old{ticks.LowPart, ticks.HighPart};
    ASSERT_TRUE(::SetFileTime(handle.get(), nullptr, nullptr, &old));
}

class HandedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("plakaru-handed-" + std::to_string(::GetCurrentProcessId())) /
               L"handed";
        fs::remove_all(root.parent_path());
    }
    void TearDown() override { fs::remove_all(root.parent_path()); }

    fs::path root;
};

TEST_F(HandedFilesTest, APictureIsWrittenUnderItsChineseNameInAFolderOfItsOwn) {
    const Bytes jpeg(std::string_view("\xFF\xD8\xFF\xE0 a picture\0 with a zero", 27));
    const Text name(WideToGbk(L"【红板举牌】.jpg"));
    const std::wstring path = WriteHandedFile(root.wstring(), jpeg, name);
    ASSERT_FALSE(path.empty());
    const fs::path file(path);
    EXPECT_EQ(file.parent_path().parent_path(), root) << "the folders on the way are made";
    EXPECT_EQ(file.parent_path().filename().wstring().size(), 32U);
    EXPECT_EQ(Listed(file.parent_path()), std::vector<std::wstring>{L"【红板举牌】.jpg"});
    EXPECT_EQ(FileBytes(file), jpeg.view());

    EXPECT_EQ(WriteHandedFile(root.wstring(), jpeg, name), path) << "the same picture finds its file";
    const Bytes other(std::string_view("\xFF\xD8\xFF\xE0 another picture"));
    const std::wstring otherPath = WriteHandedFile(root.wstring(), other, name);
    EXPECT_NE(fs::path(otherPath).parent_path(), file.parent_path()) << "another picture of the template";
    EXPECT_EQ(FileBytes(file), jpeg.view()) << "is never written over the first";
    EXPECT_EQ(FileBytes(otherPath), other.view());
}

TEST_F(HandedFilesTest, ANameThatIsNoPlainWindowsNameWritesNothing) {
    const Bytes gif(std::string_view("GIF89a"));
    for (const std::wstring_view name :
         {L"", L"..", L"..\\escaped.gif", L"a/b.gif", L"a:b.gif", L"CON.gif", L"title."}) {
        SCOPED_TRACE(WideToUtf8(name));
        EXPECT_EQ(WriteHandedFile(root.wstring(), gif, Text(WideToGbk(name))), L"");
    }
    EXPECT_FALSE(fs::exists(root.parent_path() / "escaped.gif"));
    EXPECT_TRUE(Listed(root).empty());
    EXPECT_EQ(WriteHandedFile(L"", gif, Text("a.gif")), L"") << "no cache folder, no file";
}

TEST_F(HandedFilesTest, AStartRemovesThePicturesNobodyWroteForADay) {
    const Text name(WideToGbk(L"【白卡举牌】.gif"));
    const fs::path old =
        fs::path(WriteHandedFile(root.wstring(), Bytes(std::string_view("GIF89a old")), name)).parent_path();
    const fs::path fresh =
        fs::path(WriteHandedFile(root.wstring(), Bytes(std::string_view("GIF89a new")), name)).parent_path();
    const fs::path hour =
        fs::path(WriteHandedFile(root.wstring(), Bytes(std::string_view("GIF89a hour")), name)).parent_path();
    AgeFolder(old, 48h);
    AgeFolder(hour, 1h);
    std::ofstream(root / "not a folder.txt") << "kept";

    RemoveExpiredHandedFiles(root.wstring(), std::chrono::system_clock::now());
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh / L"【白卡举牌】.gif"));
    EXPECT_TRUE(fs::exists(hour / L"【白卡举牌】.gif"));
    EXPECT_TRUE(fs::exists(root / "not a folder.txt"));
}

}  // namespace
}  // namespace plakaru::platform::win32
