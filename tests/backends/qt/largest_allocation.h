#pragma once
// The largest single heap block the calling thread asks for while a recording runs. Sanitizer
// builds take it from the sanitizer's allocation hooks; other builds wrap the C library's
// malloc, calloc and realloc (which operator new and Qt's image buffers go through), so the
// check means the same in every build.

#include <cstddef>

namespace plakaru::testing {

class LargestAllocation {
public:
    LargestAllocation();  // starts recording on this thread
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    // The largest block asked for since the recording started.
    [[nodiscard]] std::size_t bytes() const;
};

}  // namespace plakaru::testing
