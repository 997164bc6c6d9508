#pragma once
// The skin library's one entry point, as callers see it: the program loads the library from
// memory, looks this export up by name and calls it once with the embedded skin data.

namespace plakaru::skin {

inline constexpr const char* kAttachExport = "SkinH_AttachRes";

// Arguments: the skin data's address and length in bytes, a text address (null: no text) and
// three integers (0). The result is one of AttachResult.
using AttachFunction = int (*)(const unsigned char* data, int length, const char* text, int, int, int);

enum AttachResult : int {
    kAttached = 0,
    kNoApplication = 1,  // called before the program's QApplication exists
    kBadData = 2,        // not skin data: wrong magic or version, truncated, trailing bytes
    kBadScheme = 3,      // well-formed data whose scheme is incomplete or holds invalid values
};

}  // namespace plakaru::skin
