#pragma once
// The images of the loader's test DLLs (loader_test_library.cpp) and of the runtime-free probe
// DLL of each architecture (pe_probe_library.cpp), embedded by the build.

#include <string_view>

namespace plakaru::tests {

std::string_view LoaderTestLibraryOne();       // Answer() is 1
std::string_view LoaderTestLibraryTwo();       // Answer() is 2
std::string_view LoaderTestLibraryRefusing();  // its entry point refuses the attach

std::string_view PeProbeLibraryPe32();      // 32-bit x86
std::string_view PeProbeLibraryPe32Plus();  // 64-bit x86

}  // namespace plakaru::tests
