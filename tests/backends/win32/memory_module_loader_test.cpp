#include "backends/win32/memory_module_loader.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>

#include "loader_test_libraries.h"

namespace plakaru::platform {
namespace {

using tests::LoaderTestLibraryOne;
using tests::LoaderTestLibraryRefusing;
using tests::LoaderTestLibraryTwo;

template <typename Result, typename... Arguments>
Result Call(const MemoryModuleLoader& loader, const char* name, Arguments... arguments) {
    const std::uintptr_t address = loader.GetExport(name);
    if (address == 0) {
        ADD_FAILURE() << name << " is not exported";
        return Result{};
    }
    return reinterpret_cast<Result (*)(Arguments...)>(address)(arguments...);
}

bool Ws2Resident() {
    return ::GetModuleHandleA("ws2_32.dll") != nullptr;
}

// Reads and changes the headers of a DLL image as it lies in a file, independently of the loader.
class ImageEditor {
public:
    explicit ImageEditor(std::string_view image) : bytes_(image) {}

    [[nodiscard]] std::string& bytes() { return bytes_; }

    template <typename T>
    [[nodiscard]] T Get(std::size_t offset) const {
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }
    template <typename T>
    void Edit(std::size_t offset, const std::function<void(T&)>& change) {
        T value = Get<T>(offset);
        change(value);
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
    }

    [[nodiscard]] std::size_t NtOffset() const { return Get<IMAGE_DOS_HEADER>(0).e_lfanew; }
    [[nodiscard]] IMAGE_NT_HEADERS Nt() const { return Get<IMAGE_NT_HEADERS>(NtOffset()); }
    void EditNt(const std::function<void(IMAGE_NT_HEADERS&)>& change) { Edit(NtOffset(), change); }

    [[nodiscard]] std::size_t SectionTableOffset() const {
        return NtOffset() + offsetof(IMAGE_NT_HEADERS, OptionalHeader) + Nt().FileHeader.SizeOfOptionalHeader;
    }
    [[nodiscard]] std::size_t SectionCount() const { return Nt().FileHeader.NumberOfSections; }
    [[nodiscard]] IMAGE_SECTION_HEADER Section(std::size_t index) const {
        return Get<IMAGE_SECTION_HEADER>(SectionTableOffset() + index * sizeof(IMAGE_SECTION_HEADER));
    }
    void EditSection(std::size_t index, const std::function<void(IMAGE_SECTION_HEADER&)>& change) {
        Edit(SectionTableOffset() + index * sizeof(IMAGE_SECTION_HEADER), change);
    }
    [[nodiscard]] IMAGE_DATA_DIRECTORY Directory(std::size_t index) const {
        return Nt().OptionalHeader.DataDirectory[index];
    }

    // Where the byte at a relative address lies in the file.
    [[nodiscard]] std::size_t FileOffset(DWORD address) const {
        for (std::size_t index = 0; index < SectionCount(); ++index) {
            const IMAGE_SECTION_HEADER section = Section(index);
            if (address >= section.VirtualAddress && address < section.VirtualAddress + section.SizeOfRawData)
                return section.PointerToRawData + (address - section.VirtualAddress);
        }
        ADD_FAILURE() << "no section holds " << address;
        return 0;
    }

    // The import descriptor of `module`.
    [[nodiscard]] std::size_t ImportOffset(std::string_view module) const {
        for (std::size_t at = FileOffset(Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);;
             at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto descriptor = Get<IMAGE_IMPORT_DESCRIPTOR>(at);
            if (descriptor.Name == 0) break;
            if (_stricmp(bytes_.data() + FileOffset(descriptor.Name), std::string(module).c_str()) == 0)
                return at;
        }
        ADD_FAILURE() << "no import of " << module;
        return 0;
    }

private:
    std::string bytes_;
};

struct Damage {
    const char* what;
    std::function<void(ImageEditor&)> apply;
};

constexpr WORD kOtherMachine = sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64;
constexpr WORD kOtherOptionalMagic = sizeof(void*) == 8 ? 0x10B : 0x20B;

const Damage kDamages[] = {
    {"bad DOS magic", [](ImageEditor& e) { e.bytes()[0] = 'X'; }},
    {"NT headers beyond the end",
     [](ImageEditor& e) {
         e.Edit<IMAGE_DOS_HEADER>(0, [&](auto& h) { h.e_lfanew = e.bytes().size() - 2; });
     }},
    {"bad NT signature", [](ImageEditor& e) { e.EditNt([](auto& h) { h.Signature = 0x00014550; }); }},
    {"other machine",
     [](ImageEditor& e) { e.EditNt([](auto& h) { h.FileHeader.Machine = kOtherMachine; }); }},
    {"not a DLL",
     [](ImageEditor& e) { e.EditNt([](auto& h) { h.FileHeader.Characteristics &= ~IMAGE_FILE_DLL; }); }},
    {"optional header of the other kind",
     [](ImageEditor& e) { e.EditNt([](auto& h) { h.OptionalHeader.Magic = kOtherOptionalMagic; }); }},
    {"optional header too short",
     [](ImageEditor& e) { e.EditNt([](auto& h) { h.FileHeader.SizeOfOptionalHeader = 16; }); }},
    {"section table beyond the headers",
     [](ImageEditor& e) { e.EditNt([](auto& h) { h.FileHeader.NumberOfSections = 96; }); }},
    {"no sections", [](ImageEditor& e) { e.EditNt([](auto& h) { h.FileHeader.NumberOfSections = 0; }); }},
    {"section data beyond the buffer",
     [](ImageEditor& e) {
         const DWORD end = static_cast<DWORD>(e.bytes().size());
         e.EditSection(0, [&](auto& s) { s.PointerToRawData = end - s.SizeOfRawData / 2; });
     }},
    {"section beyond the image",
     [](ImageEditor& e) {
         const DWORD imageSize = e.Nt().OptionalHeader.SizeOfImage;
         e.EditSection(e.SectionCount() - 1, [&](auto& s) { s.Misc.VirtualSize = imageSize; });
     }},
    {"sections overlapping",
     [](ImageEditor& e) {
         const DWORD first = e.Section(0).VirtualAddress;
         e.EditSection(1, [&](auto& s) { s.VirtualAddress = first; });
     }},
    {"image size of 4 GiB",
     [](ImageEditor& e) { e.EditNt([](auto& h) { h.OptionalHeader.SizeOfImage = 0xFFFFF000; }); }},
    {"headers larger than the buffer",
     [](ImageEditor& e) {
         const DWORD size = static_cast<DWORD>(e.bytes().size());
         e.EditNt([&](auto& h) { h.OptionalHeader.SizeOfHeaders = size + 0x1000; });
     }},
    {"entry point outside the image",
     [](ImageEditor& e) {
         e.EditNt([](auto& h) { h.OptionalHeader.AddressOfEntryPoint = h.OptionalHeader.SizeOfImage; });
     }},
    {"relocation directory beyond the image",
     [](ImageEditor& e) {
         e.EditNt([](auto& h) {
             h.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size =
                 h.OptionalHeader.SizeOfImage;
         });
     }},
    {"relocation block beyond its directory",
     [](ImageEditor& e) {
         const IMAGE_DATA_DIRECTORY table = e.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC);
         e.Edit<IMAGE_BASE_RELOCATION>(e.FileOffset(table.VirtualAddress),
                                       [&](auto& block) { block.SizeOfBlock = table.Size + 8; });
     }},
    {"relocation block too short",
     [](ImageEditor& e) {
         e.Edit<IMAGE_BASE_RELOCATION>(
             e.FileOffset(e.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).VirtualAddress),
             [](auto& block) { block.SizeOfBlock = 4; });
     }},
    {"relocation of a type this machine has not",
     [](ImageEditor& e) {
         const std::size_t block = e.FileOffset(e.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).VirtualAddress);
         e.Edit<WORD>(block + sizeof(IMAGE_BASE_RELOCATION),
                      [](WORD& entry) { entry = (9 << 12) | (entry & 0xFFF); });
     }},
    {"relocation target beyond the image",
     [](ImageEditor& e) {
         const DWORD imageSize = e.Nt().OptionalHeader.SizeOfImage;
         e.Edit<IMAGE_BASE_RELOCATION>(
             e.FileOffset(e.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).VirtualAddress),
             [&](auto& block) { block.VirtualAddress = imageSize; });
     }},
    {"import directory beyond the image",
     [](ImageEditor& e) {
         e.EditNt([](auto& h) {
             h.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress =
                 h.OptionalHeader.SizeOfImage - 4;
         });
     }},
    {"import name outside the image",
     [](ImageEditor& e) {
         e.Edit<IMAGE_IMPORT_DESCRIPTOR>(e.ImportOffset("ws2_32.dll"), [](auto& d) { d.Name = 0x7FFFFFF0; });
     }},
    {"import of a library that does not exist",
     [](ImageEditor& e) {
         const auto descriptor = e.Get<IMAGE_IMPORT_DESCRIPTOR>(e.ImportOffset("ws2_32.dll"));
         e.bytes()[e.FileOffset(descriptor.Name) + 2] = 'x';
     }},
    {"export directory beyond the image",
     [](ImageEditor& e) {
         e.EditNt([](auto& h) {
             h.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress =
                 h.OptionalHeader.SizeOfImage - 8;
         });
     }},
    {"TLS callback list outside the image",
     [](ImageEditor& e) {
         const auto nt = e.Nt();
         e.Edit<IMAGE_TLS_DIRECTORY>(
             e.FileOffset(e.Directory(IMAGE_DIRECTORY_ENTRY_TLS).VirtualAddress), [&](auto& tls) {
                 tls.AddressOfCallBacks = nt.OptionalHeader.ImageBase + nt.OptionalHeader.SizeOfImage + 0x100;
             });
     }},
    // Cut off at several points: in each header, in the section table and in the sections.
    {"empty", [](ImageEditor& e) { e.bytes().clear(); }},
    {"cut in the DOS header", [](ImageEditor& e) { e.bytes().resize(0x3E); }},
    {"cut in the NT signature", [](ImageEditor& e) { e.bytes().resize(e.NtOffset() + 2); }},
    {"cut in the optional header", [](ImageEditor& e) { e.bytes().resize(e.NtOffset() + 24 + 40); }},
    {"cut in the section table", [](ImageEditor& e) { e.bytes().resize(e.SectionTableOffset() + 60); }},
    {"cut in the first section",
     [](ImageEditor& e) { e.bytes().resize(e.Section(0).PointerToRawData + 100); }},
    {"last byte of the last section missing",
     [](ImageEditor& e) {
         const IMAGE_SECTION_HEADER last = e.Section(e.SectionCount() - 1);
         e.bytes().resize(last.PointerToRawData + last.SizeOfRawData - 1);
     }},
    {"garbage", [](ImageEditor& e) { e.bytes() = "MZ this is not a library at all, only text"; }},
};

class MemoryModuleLoaderTest : public ::testing::Test {
protected:
    const Bytes one_{LoaderTestLibraryOne()};
    const Bytes two_{LoaderTestLibraryTwo()};
};

TEST_F(MemoryModuleLoaderTest, TheLibraryRunsAsIfTheSystemHadLoadedIt) {
    MemoryModuleLoader loader;
    ASSERT_TRUE(loader.Load(one_));
    EXPECT_EQ(Call<int>(loader, "Answer"), 1);
    EXPECT_EQ(Call<int>(loader, "AttachCount"), 1) << "entry point called once for the attach";
    EXPECT_EQ(Call<int>(loader, "TlsAttachCount"), 1) << "TLS callback run once for the attach";
    EXPECT_STREQ(Call<const char*>(loader, "Greeting"), "relocated") << "an absolute address relocated";
    EXPECT_EQ(Call<unsigned>(loader, "SwapBytes", 0x1234u), 0x3412u) << "ws2_32's ordinal 9 imported";
    EXPECT_EQ(Call<int>(loader, "CatchesItsOwnException"), 1) << "its unwind table is registered";

    // The image lies in memory of its own, not at the address it was linked for.
    MEMORY_BASIC_INFORMATION region{};
    ASSERT_NE(::VirtualQuery(reinterpret_cast<void*>(loader.GetExport("Answer")), &region, sizeof region),
              0u);
    EXPECT_EQ(region.Type, static_cast<DWORD>(MEM_PRIVATE));
    EXPECT_EQ(region.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ)) << "code is not writable";
    const auto preferred = ImageEditor(one_.view()).Nt().OptionalHeader.ImageBase;
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(region.AllocationBase), preferred);
}

TEST_F(MemoryModuleLoaderTest, OnlyTheLibrarysOwnNamesAreExports) {
    MemoryModuleLoader loader;
    EXPECT_EQ(loader.GetExport("Answer"), 0u) << "nothing loaded yet";
    ASSERT_TRUE(loader.Load(one_));
    // "GetProcAddress" is one of its imports, "OrdinalNine" exists only in its import library.
    for (const char* name : {"NoSuchExport", "GetProcAddress", "OrdinalNine", "answer", "Answe", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loader.GetExport(name), 0u);
    }
}

TEST_F(MemoryModuleLoaderTest, DamagedOrCutOffImagesAreRefusedAndLeaveTheLoaderEmpty) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        ImageEditor editor(one_.view());
        damage.apply(editor);
        int detached = 0;
        MemoryModuleLoader loader;
        ASSERT_TRUE(loader.Load(two_));
        Call<void>(loader, "WatchDetach", &detached);
        EXPECT_FALSE(loader.Load(Bytes(editor.bytes())));
        EXPECT_EQ(detached, 1) << "the library held before is unloaded first";
        EXPECT_EQ(loader.GetExport("Answer"), 0u);
        EXPECT_FALSE(Ws2Resident()) << "libraries imported on the way are released";
    }
}

TEST_F(MemoryModuleLoaderTest, AFailedImportReleasesTheLibrariesAlreadyImported) {
    // ws2_32 loads, but has no ordinal 60000.
    ImageEditor editor(one_.view());
    const auto descriptor = editor.Get<IMAGE_IMPORT_DESCRIPTOR>(editor.ImportOffset("ws2_32.dll"));
    for (const DWORD table : {descriptor.OriginalFirstThunk, descriptor.FirstThunk})
        editor.Edit<IMAGE_THUNK_DATA>(editor.FileOffset(table),
                                      [](auto& thunk) { thunk.u1.Ordinal = IMAGE_ORDINAL_FLAG | 60000; });
    ASSERT_FALSE(Ws2Resident());
    MemoryModuleLoader loader;
    EXPECT_FALSE(loader.Load(Bytes(editor.bytes())));
    EXPECT_EQ(loader.GetExport("Answer"), 0u);
    EXPECT_FALSE(Ws2Resident());
}

TEST_F(MemoryModuleLoaderTest, ALibraryThatRefusesItsAttachIsNotLoaded) {
    MemoryModuleLoader loader;
    EXPECT_FALSE(loader.Load(Bytes(LoaderTestLibraryRefusing())));
    EXPECT_EQ(loader.GetExport("Answer"), 0u);
    EXPECT_FALSE(Ws2Resident());
}

TEST_F(MemoryModuleLoaderTest, ASecondLoadReplacesTheFirst) {
    int firstDetached = 0;
    MemoryModuleLoader loader;
    ASSERT_TRUE(loader.Load(one_));
    Call<void>(loader, "WatchDetach", &firstDetached);
    ASSERT_TRUE(loader.Load(two_));
    EXPECT_EQ(firstDetached, 1);
    EXPECT_EQ(Call<int>(loader, "Answer"), 2);
    EXPECT_EQ(Call<int>(loader, "AttachCount"), 1);
}

TEST_F(MemoryModuleLoaderTest, UnloadDetachesAndReleasesEverything) {
    int detachedOnRequest = 0;
    int detachedOnDestruction = 0;
    std::uintptr_t code = 0;
    {
        MemoryModuleLoader loader;
        ASSERT_TRUE(loader.Load(one_));
        EXPECT_TRUE(Ws2Resident());
        Call<void>(loader, "WatchDetach", &detachedOnRequest);
        code = loader.GetExport("Answer");
        EXPECT_TRUE(loader.Unload());
        EXPECT_EQ(detachedOnRequest, 1);
        EXPECT_EQ(loader.GetExport("Answer"), 0u);
        EXPECT_FALSE(Ws2Resident()) << "imported libraries released";
        MEMORY_BASIC_INFORMATION region{};
        ASSERT_NE(::VirtualQuery(reinterpret_cast<void*>(code), &region, sizeof region), 0u);
        EXPECT_EQ(region.State, static_cast<DWORD>(MEM_FREE)) << "the image's memory released";
        EXPECT_TRUE(loader.Unload()) << "nothing held";

        ASSERT_TRUE(loader.Load(two_));
        Call<void>(loader, "WatchDetach", &detachedOnDestruction);
    }
    EXPECT_EQ(detachedOnDestruction, 1);
    EXPECT_EQ(detachedOnRequest, 1);
    EXPECT_FALSE(Ws2Resident());
}

// Every file (path, size, time) under the folders where a loader could have put the image.
std::map<std::wstring, std::uintmax_t> FilesWhereALoaderMightWrite() {
    namespace fs = std::filesystem;
    wchar_t windows[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
    std::error_code error;
    std::map<std::wstring, std::uintmax_t> files;
    for (const fs::path& folder :
         {fs::current_path(), fs::temp_directory_path(), fs::path(std::wstring(windows, length)) / L"temp"}) {
        for (fs::recursive_directory_iterator
                 it(folder, fs::directory_options::skip_permission_denied, error),
             end;
             it != end; it.increment(error)) {
            if (error) break;
            const auto written = it->last_write_time(error).time_since_epoch().count();
            files[it->path().wstring()] = it->is_regular_file(error) ? it->file_size(error) ^ written : 0;
        }
    }
    return files;
}

TEST_F(MemoryModuleLoaderTest, NoFileAppearsAnywhere) {
    const auto before = FilesWhereALoaderMightWrite();
    ASSERT_FALSE(before.empty()) << "the working folder holds at least this program";
    {
        MemoryModuleLoader loader;
        ASSERT_TRUE(loader.Load(one_));
        EXPECT_EQ(Call<int>(loader, "Answer"), 1);
        ASSERT_TRUE(loader.Load(two_));
        EXPECT_EQ(Call<int>(loader, "Answer"), 2);
        EXPECT_EQ(FilesWhereALoaderMightWrite(), before) << "while loaded";
    }
    EXPECT_EQ(FilesWhereALoaderMightWrite(), before) << "after unloading";
}

}  // namespace
}  // namespace plakaru::platform
