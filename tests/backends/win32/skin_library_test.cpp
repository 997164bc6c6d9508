// The embedded Windows skin library, loaded from memory the way the program loads it.

#include <gtest/gtest.h>

#include <string>

#include "backends/win32/memory_module_loader.h"
#include "skin/embedded_skin.h"
#include "skin/skin_api.h"
#include "skin/skin_format.h"

namespace plakaru::skin {
namespace {

int Attach(AttachFunction attach, std::string_view data) {
    return attach(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()), nullptr,
                  0, 0, 0);
}

TEST(WindowsSkinLibraryTest, LoadsFromMemoryAndItsExportJudgesTheSkinData) {
    const std::string_view skin = EmbeddedSkinData();
    ASSERT_EQ(skin.substr(0, 4), kMagic);
    platform::MemoryModuleLoader loader;
    ASSERT_TRUE(loader.Load(Bytes(EmbeddedSkinLibrary())));
    const auto attach = reinterpret_cast<AttachFunction>(loader.GetExport(kAttachExport));
    ASSERT_NE(attach, nullptr);

    std::string wrongMagic(skin);
    wrongMagic[1] = 'X';
    const std::string incompleteScheme = Encode({{"window", "#ffffff"}}).data;
    const struct {
        const char* what;
        std::string_view data;
        int expected;
    } cases[] = {
        {"the embedded skin", skin, kAttached},
        {"wrong magic", wrongMagic, kBadData},
        {"cut off", skin.substr(0, skin.size() - 1), kBadData},
        {"empty", {}, kBadData},
        {"a scheme without most keys", incompleteScheme, kBadScheme},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Attach(attach, row.data), row.expected);
    }
    EXPECT_EQ(attach(nullptr, 10, nullptr, 0, 0, 0), kBadData);
}

}  // namespace
}  // namespace plakaru::skin
