// A small DLL for the module loader tests, built in variants (ANSWER, REFUSE_ATTACH). It records
// its attach and detach notifications and its TLS callback, imports a function by ordinal only,
// holds an address that only relocation makes right, and throws and catches an exception.

#include <windows.h>

#include <stdexcept>

// ws2_32's ordinal 9 (htons on every Windows), imported by its number alone.
extern "C" __declspec(dllimport) unsigned short WINAPI OrdinalNine(unsigned short value);

namespace {

int attachCount = 0;
int tlsAttachCount = 0;
int* detachCounter = nullptr;

void NTAPI OnTls(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH) ++tlsAttachCount;
}

[[gnu::noinline]] void Throw() {
    throw std::runtime_error("thrown inside the library");
}

}  // namespace

extern "C" {

// Listed with the runtime's own TLS callbacks, which the linker gathers between .CRT$XLA and $XLZ.
[[gnu::section(".CRT$XLB"), gnu::used]] PIMAGE_TLS_CALLBACK loaderTestTlsCallback = OnTls;

// Its initial value is an absolute address, which the relocation table names.
const char* loaderTestGreeting = "relocated";
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ++attachCount;
#if defined(REFUSE_ATTACH)
        return FALSE;
#endif
    }
    if (reason == DLL_PROCESS_DETACH && detachCounter != nullptr) ++*detachCounter;
    return TRUE;
}

extern "C" {

__declspec(dllexport) int Answer() {
    return ANSWER;
}

// The counter goes up by one when the library is detached.
__declspec(dllexport) void WatchDetach(int* counter) {
    detachCounter = counter;
}

__declspec(dllexport) int AttachCount() {
    return attachCount;
}

__declspec(dllexport) int TlsAttachCount() {
    return tlsAttachCount;
}

__declspec(dllexport) unsigned SwapBytes(unsigned value) {
    return OrdinalNine(static_cast<unsigned short>(value));
}

__declspec(dllexport) const char* Greeting() {
    return loaderTestGreeting;
}

__declspec(dllexport) int CatchesItsOwnException() {
    try {
        Throw();
    } catch (const std::runtime_error&) {
        return 1;
    }
    return 0;
}
}
