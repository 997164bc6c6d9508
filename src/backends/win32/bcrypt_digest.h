#pragma once
// SHA-256 on Windows' own cryptography primitives (CNG, bcrypt.dll).

#include "platform/digest.h"

namespace plakaru::platform::win32 {

class BcryptDigest final : public Digest {
public:
    // Empty when the system gives no SHA-256 provider.
    [[nodiscard]] std::string Sha256Hex(std::string_view bytes) const override;
};

}  // namespace plakaru::platform::win32
