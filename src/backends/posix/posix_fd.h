#pragma once
// POSIX file descriptors: one owner that closes it, and a write that does not stop halfway.

#include <unistd.h>

#include <string_view>
#include <utility>

namespace plakaru::platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    // Closes the descriptor now; false when close reported an error (a delayed write failure).
    bool Close() { return Reset(); }

private:
    bool Reset(int fd = -1) {
        const bool ok = fd_ < 0 || ::close(fd_) == 0;
        fd_ = fd;
        return ok;
    }

    int fd_ = -1;
};

// Writes every byte, resuming after interruptions and short writes. False on any error.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace plakaru::platform
