#pragma once
// The digest port on OpenSSL's libcrypto.

#include "platform/digest.h"

namespace plakaru::platform::openssl {

class OpensslDigest final : public Digest {
public:
    [[nodiscard]] std::string Sha256Hex(std::string_view bytes) const override;
};

}  // namespace plakaru::platform::openssl
