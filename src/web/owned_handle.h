#pragma once
// Owns one handle of the Internet client and closes it when it goes out of scope, so every
// return path of a request closes exactly the handles it opened, the newest first.

#include "platform/internet_client.h"

namespace plakaru::web {

class OwnedHandle {
public:
    OwnedHandle(platform::InternetClient& client, platform::InternetHandle handle)
        : client_(client), handle_(handle) {}
    ~OwnedHandle() {
        if (handle_ != 0) client_.CloseHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    OwnedHandle(OwnedHandle&&) = delete;
    OwnedHandle& operator=(OwnedHandle&&) = delete;

    [[nodiscard]] platform::InternetHandle get() const { return handle_; }
    explicit operator bool() const { return handle_ != 0; }

private:
    platform::InternetClient& client_;
    platform::InternetHandle handle_;
};

}  // namespace plakaru::web
