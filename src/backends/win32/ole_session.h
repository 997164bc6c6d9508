#pragma once
// OLE for the calling thread while the object lives: the browser control and its container
// need it (apartment threaded, with drag and drop and the clipboard). OLE counts the calls
// itself, so sessions may nest.

// clang-format off
#include "backends/win32/windows_api.h"
#include <ole2.h>
// clang-format on

namespace plakaru::platform::win32 {

class OleSession {
public:
    OleSession() : initialised_(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleSession() {
        if (initialised_) OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;
    [[nodiscard]] bool Initialised() const { return initialised_; }

private:
    bool initialised_;
};

}  // namespace plakaru::platform::win32
