// The programs' manifests, read from the built programs' own resources as the system reads them
// (the RT_MANIFEST resource CREATEPROCESS_MANIFEST_RESOURCE_ID): each asks to run with the
// caller's own rights (requestedExecutionLevel asInvoker, no UI access), which also keeps the
// 32-bit program from counting as a legacy program whose writes into Program Files the system
// would redirect into the user's VirtualStore. Wine has neither elevation nor that redirection;
// only the declaration can be checked here.
//
// Arguments: the programs' paths.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "backends/win32/windows_api.h"
#include "window_user.h"

namespace plakaru::testing {
namespace {

std::vector<std::string> programs;

// The program's manifest, empty when it has none.
std::string ManifestOf(const std::wstring& program) {
    HMODULE image =
        LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) return {};
    std::string manifest;
    if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST); found != nullptr) {
        const HGLOBAL loaded = LoadResource(image, found);
        const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (bytes != nullptr) manifest.assign(static_cast<const char*>(bytes), SizeofResource(image, found));
    }
    FreeLibrary(image);
    return manifest;
}

TEST(ProgramManifest, EveryProgramRunsWithTheCallersOwnRights) {
    ASSERT_FALSE(programs.empty());
    // The element inside trustInfo / security / requestedPrivileges, with both attributes.
    const std::regex declared(
        R"(<trustInfo\s[^>]*xmlns="urn:schemas-microsoft-com:asm\.v3"[^>]*>\s*<security>\s*<requestedPrivileges>\s*)"
        R"(<requestedExecutionLevel\s+level="asInvoker"\s+uiAccess="false"\s*/>\s*</requestedPrivileges>)");
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const std::string manifest = ManifestOf(WindowsPath(program));
        ASSERT_FALSE(manifest.empty()) << "no manifest resource";
        EXPECT_TRUE(std::regex_search(manifest, declared)) << manifest;
    }
}

}  // namespace
}  // namespace plakaru::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) plakaru::testing::programs.emplace_back(argv[i]);
    return RUN_ALL_TESTS();
}
