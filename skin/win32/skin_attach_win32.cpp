// The skin library's export on Windows: checks the skin data completely, then gives the calling
// thread's windows the skin's look, those that exist and every one it creates afterwards
// (window_skinner_win32.h). Unloading the library takes the look off again.

#include "backends/win32/windows_api.h"
#include "skin/skin_api.h"
#include "skin/skin_format.h"
#include "skin/skin_scheme.h"
#include "skin/win32/window_skinner_win32.h"

using namespace plakaru::skin;

// The data is checked completely before anything changes, so bad data leaves the windows as
// they were. The text and the three integers are accepted and unused.
extern "C" __declspec(dllexport) int PLAKARU_SKIN_CALL
    SkinH_AttachRes(const unsigned char* data, int length, const char* /*text*/, int, int, int) {
    if (data == nullptr || length <= 0) return kBadData;
    const Decoded decoded = Decode({reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)});
    if (decoded.error != FormatError::None) return kBadData;
    const auto scheme = ReadScheme(decoded.entries);
    if (!scheme) return kBadScheme;
    if (!win32::StartSkinning(win32::LookFor(*scheme))) return kNoApplication;
    return kAttached;
}

// The hook and the subclasses point into this image: they go before it does. At process end
// (`reserved` set) the windows go with the process and nothing is undone.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) win32::StopSkinning();
    return TRUE;
}
