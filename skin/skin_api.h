#pragma once
// The skin library's one entry point, as callers see it: the program loads the library from
// memory, looks this export up by name and calls it once with the embedded skin data.

namespace plakaru::skin {

inline constexpr const char* kAttachExport = "SkinH_AttachRes";

// On 32-bit Windows the export removes its own arguments from the stack (stdcall), as the
// system's own DLL exports do; its exported name carries no decoration.
#if defined(_WIN32) && !defined(_WIN64)
#define PLAKARU_SKIN_CALL __stdcall
#else
#define PLAKARU_SKIN_CALL
#endif

// Arguments: the skin data's address and length in bytes, a text address (null: no text) and
// three integers (0). The result is one of AttachResult.
using AttachFunction = int(PLAKARU_SKIN_CALL*)(const unsigned char* data, int length, const char* text, int,
                                               int, int);

enum AttachResult : int {
    kAttached = 0,
    kNoApplication = 1,  // called before the program's QApplication exists (Windows: no window hook)
    kBadData = 2,        // not skin data: wrong magic or version, truncated, trailing bytes
    kBadScheme = 3,      // well-formed data whose scheme is incomplete or holds invalid values
};

}  // namespace plakaru::skin
