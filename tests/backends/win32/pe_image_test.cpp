// The image checks and table walks on a PE32 and a PE32+ image, whichever build runs them: the
// probe libraries are read and relocated here, never run.

#include "backends/win32/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "loader_test_libraries.h"

namespace plakaru::win32::pe {
namespace {

struct Probe {
    const char* what;
    std::string_view image;
    Machine machine;
    Machine other;
};

const ImportedModule* FindModule(const std::vector<ImportedModule>& modules, std::string_view name) {
    const auto found = std::find_if(modules.begin(), modules.end(), [&](const ImportedModule& module) {
        return std::equal(module.name.begin(), module.name.end(), name.begin(), name.end(),
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    });
    return found == modules.end() ? nullptr : &*found;
}

TEST(PeImageTest, ReadsRelocatesAndWalksTheTablesOfBothKindsOfImage) {
    const Probe probes[] = {
        {"PE32", tests::PeProbeLibraryPe32(), Machine::I386, Machine::Amd64},
        {"PE32+", tests::PeProbeLibraryPe32Plus(), Machine::Amd64, Machine::I386},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.what);
        EXPECT_FALSE(ReadHeaders(probe.image, probe.other)) << "an image of the other machine";
        const auto headers = ReadHeaders(probe.image, probe.machine);
        ASSERT_TRUE(headers);
        EXPECT_EQ(headers->wide, probe.machine == Machine::Amd64);
        EXPECT_TRUE(headers->relocatable);

        std::vector<unsigned char> image(headers->imageSize);
        MapSections(probe.image, *headers, image);
        const std::uint64_t base = headers->preferredBase + 0x12340000;
        ASSERT_TRUE(ApplyRelocations(image, *headers, base));

        // The pointer to the counter now holds the counter's address at the new base.
        const auto counter = FindExport(image, *headers, "probeCounter");
        const auto pointer = FindExport(image, *headers, "probeCounterAddress");
        ASSERT_TRUE(counter && pointer);
        std::uint64_t stored = 0;
        std::memcpy(&stored, image.data() + *pointer, headers->wide ? 8 : 4);
        EXPECT_EQ(stored, base + *counter);

        EXPECT_FALSE(FindExport(image, *headers, "ProbeForwarder")) << "forwarders are refused";
        EXPECT_FALSE(FindExport(image, *headers, "probecounter"));
        EXPECT_FALSE(FindExport(image, *headers, "ProbeTlsCallback@12")) << "names are exported undecorated";

        const auto callbacks = ReadTlsCallbacks(image, *headers, base);
        ASSERT_TRUE(callbacks);
        EXPECT_EQ(*callbacks, std::vector<std::uint32_t>{*FindExport(image, *headers, "ProbeTlsCallback")});

        const auto imports = ReadImports(image, *headers);
        ASSERT_TRUE(imports);
        const ImportedModule* ws2 = FindModule(*imports, "ws2_32.dll");
        const ImportedModule* kernel = FindModule(*imports, "kernel32.dll");
        ASSERT_TRUE(ws2 && kernel);
        ASSERT_EQ(ws2->symbols.size(), 1u);
        EXPECT_TRUE(ws2->symbols[0].byOrdinal);
        EXPECT_EQ(ws2->symbols[0].ordinal, 9);
        ASSERT_EQ(kernel->symbols.size(), 1u);
        EXPECT_FALSE(kernel->symbols[0].byOrdinal);
        EXPECT_EQ(kernel->symbols[0].name, "GetTickCount");
        EXPECT_NE(ws2->symbols[0].slot, kernel->symbols[0].slot);
        for (const ImportedModule* module : {ws2, kernel})
            EXPECT_LE(module->symbols[0].slot + (headers->wide ? 8u : 4u), headers->imageSize);
    }
}

}  // namespace
}  // namespace plakaru::win32::pe
