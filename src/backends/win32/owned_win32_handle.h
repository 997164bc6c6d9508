#pragma once
// A kernel object handle owned by one object and closed with it.

#include "backends/win32/windows_api.h"

#include <memory>
#include <type_traits>

namespace plakaru::platform::win32 {

struct KernelHandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, KernelHandleCloser>;

}  // namespace plakaru::platform::win32
