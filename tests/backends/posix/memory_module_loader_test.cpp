#include "backends/posix/memory_module_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace plakaru::platform {
namespace {

using AnswerFunction = int (*)();
using WatchFunction = void (*)(int*);

Bytes ReadImage(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

class MemoryModuleLoaderTest : public ::testing::Test {
protected:
    static int Answer(const MemoryModuleLoader& loader) {
        const std::uintptr_t address = loader.GetExport("Answer");
        return address == 0 ? 0 : reinterpret_cast<AnswerFunction>(address)();
    }
    static void WatchUnload(const MemoryModuleLoader& loader, int* flag) {
        const std::uintptr_t address = loader.GetExport("WatchUnload");
        ASSERT_NE(address, 0u);
        reinterpret_cast<WatchFunction>(address)(flag);
    }

    const Bytes one_ = ReadImage(ANSWER_ONE_LIBRARY);
    const Bytes two_ = ReadImage(ANSWER_TWO_LIBRARY);
    const Bytes resident_ = ReadImage(ANSWER_RESIDENT_LIBRARY);
};

TEST_F(MemoryModuleLoaderTest, LoadsFromBytesAndCallsAnExport) {
    ASSERT_FALSE(one_.empty());
    MemoryModuleLoader loader;
    ASSERT_TRUE(loader.Load(one_));
    EXPECT_EQ(Answer(loader), 1);
}

TEST_F(MemoryModuleLoaderTest, OnlyTheLibrarysOwnNamesAreExports) {
    MemoryModuleLoader loader;
    EXPECT_EQ(loader.GetExport("Answer"), 0u) << "nothing loaded yet";
    ASSERT_TRUE(loader.Load(one_));
    // "malloc" is reachable through the library's dependencies but is not its export.
    for (const char* name : {"NoSuchExport", "malloc", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loader.GetExport(name), 0u);
    }
}

TEST_F(MemoryModuleLoaderTest, GarbageIsRefusedAndLeavesTheLoaderEmpty) {
    const Bytes garbage[] = {Bytes(std::string_view("not a library at all")), Bytes(),
                             Bytes(one_.view().substr(0, one_.size() / 2))};
    for (const Bytes& image : garbage) {
        SCOPED_TRACE(image.size());
        MemoryModuleLoader loader;
        ASSERT_TRUE(loader.Load(one_));
        EXPECT_FALSE(loader.Load(image));
        EXPECT_EQ(loader.GetExport("Answer"), 0u);
    }
}

TEST_F(MemoryModuleLoaderTest, ASecondLoadReplacesTheFirst) {
    int firstUnloaded = 0;
    MemoryModuleLoader loader;
    ASSERT_TRUE(loader.Load(one_));
    WatchUnload(loader, &firstUnloaded);
    ASSERT_TRUE(loader.Load(two_));
    EXPECT_EQ(firstUnloaded, 1);
    EXPECT_EQ(Answer(loader), 2);
}

TEST_F(MemoryModuleLoaderTest, ALibraryThatStaysMappedIsNotMistakenForTheNext) {
    MemoryModuleLoader loader;
    ASSERT_TRUE(loader.Load(resident_));  // marked never-unloadable, as many C++ libraries are
    EXPECT_EQ(Answer(loader), 3);
    ASSERT_TRUE(loader.Load(one_));
    EXPECT_EQ(Answer(loader), 1);
}

TEST_F(MemoryModuleLoaderTest, UnloadsOnRequestAndOnDestruction) {
    int unloadedOnRequest = 0;
    int unloadedOnDestruction = 0;
    {
        MemoryModuleLoader loader;
        ASSERT_TRUE(loader.Load(one_));
        WatchUnload(loader, &unloadedOnRequest);
        EXPECT_TRUE(loader.Unload());
        EXPECT_EQ(unloadedOnRequest, 1);
        EXPECT_EQ(loader.GetExport("Answer"), 0u);
        ASSERT_TRUE(loader.Load(two_));
        WatchUnload(loader, &unloadedOnDestruction);
    }
    EXPECT_EQ(unloadedOnDestruction, 1);
}

}  // namespace
}  // namespace plakaru::platform
