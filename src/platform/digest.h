#pragma once
// A cryptographic digest of bytes: names that stand for content (cache entries, entity tags)
// and the check that stored content is still what was stored.

#include <string>
#include <string_view>

namespace plakaru::platform {

class Digest {
public:
    virtual ~Digest() = default;
    // SHA-256 of the bytes, as 64 lower-case hexadecimal digits. Any thread, many at once.
    [[nodiscard]] virtual std::string Sha256Hex(std::string_view bytes) const = 0;
};

}  // namespace plakaru::platform
