// The skin library's export on Windows: checks the skin data completely and says whether it
// was accepted. The windows' own look comes with the Windows front end.

#include "skin/skin_api.h"
#include "skin/skin_format.h"
#include "skin/skin_scheme.h"

using namespace plakaru::skin;

// The text and the three integers are accepted and unused.
extern "C" __declspec(dllexport) int PLAKARU_SKIN_CALL
    SkinH_AttachRes(const unsigned char* data, int length, const char* /*text*/, int, int, int) {
    if (data == nullptr || length <= 0) return kBadData;
    const Decoded decoded = Decode({reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)});
    if (decoded.error != FormatError::None) return kBadData;
    if (!ReadScheme(decoded.entries)) return kBadScheme;
    return kAttached;
}
