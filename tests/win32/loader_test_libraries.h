#pragma once
// The images of the loader's test DLLs (loader_test_library.cpp), embedded by the build.

#include <string_view>

namespace plakaru::tests {

std::string_view LoaderTestLibraryOne();       // Answer() is 1
std::string_view LoaderTestLibraryTwo();       // Answer() is 2
std::string_view LoaderTestLibraryRefusing();  // its entry point refuses the attach

}  // namespace plakaru::tests
