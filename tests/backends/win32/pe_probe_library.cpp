// A DLL without any runtime, built for both architectures so that the image checks and table
// walks are tested on PE32 and PE32+ alike. The tests read its tables and never run it.

#include <windows.h>

// ws2_32's ordinal 9, imported by its number alone; GetTickCount imported by name.
extern "C" __declspec(dllimport) unsigned short WINAPI OrdinalNine(unsigned short value);

extern "C" {

__declspec(dllexport) int probeCounter = 0;
// Its value is an absolute address, which the relocation table names.
__declspec(dllexport) int* probeCounterAddress = &probeCounter;

__declspec(dllexport) void NTAPI ProbeTlsCallback(PVOID, DWORD, PVOID) {
    ++probeCounter;
}

PIMAGE_TLS_CALLBACK probeTlsCallbacks[] = {ProbeTlsCallback, nullptr};
DWORD probeTlsIndex = 0;
// The linker makes this the image's TLS directory.
IMAGE_TLS_DIRECTORY _tls_used = {
    0, 0,  reinterpret_cast<ULONG_PTR>(&probeTlsIndex), reinterpret_cast<ULONG_PTR>(probeTlsCallbacks),
    0, {0}};

__declspec(dllexport) int ProbeAnswer() {
    return *probeCounterAddress + OrdinalNine(1) + static_cast<int>(GetTickCount());
}

BOOL WINAPI ProbeEntry(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
}
