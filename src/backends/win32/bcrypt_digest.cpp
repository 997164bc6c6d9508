#include "backends/win32/bcrypt_digest.h"

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "backends/win32/windows_api.h"
#include <bcrypt.h>
// clang-format on

#include <array>
#include <memory>
#include <type_traits>

namespace plakaru::platform::win32 {
namespace {

struct ProviderCloser {
    void operator()(BCRYPT_ALG_HANDLE provider) const { ::BCryptCloseAlgorithmProvider(provider, 0); }
};
using OwnedProvider = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, ProviderCloser>;

struct HashDestroyer {
    void operator()(BCRYPT_HASH_HANDLE hash) const { ::BCryptDestroyHash(hash); }
};
using OwnedHash = std::unique_ptr<std::remove_pointer_t<BCRYPT_HASH_HANDLE>, HashDestroyer>;

constexpr std::size_t kSha256Bytes = 32;
constexpr ULONG kLargestPiece = 1UL << 30;

bool Succeeded(NTSTATUS status) {
    return status >= 0;
}

}  // namespace

std::string BcryptDigest::Sha256Hex(std::string_view bytes) const {
    BCRYPT_ALG_HANDLE providerHandle = nullptr;
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&providerHandle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return {};
    const OwnedProvider provider(providerHandle);
    BCRYPT_HASH_HANDLE hashHandle = nullptr;
    if (!Succeeded(::BCryptCreateHash(provider.get(), &hashHandle, nullptr, 0, nullptr, 0, 0))) return {};
    const OwnedHash hash(hashHandle);
    while (!bytes.empty()) {
        const auto piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), kLargestPiece));
        // The input is only read: the call's parameter is not const in its declaration.
        auto* input = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
        if (!Succeeded(::BCryptHashData(hash.get(), input, piece, 0))) return {};
        bytes.remove_prefix(piece);
    }
    std::array<UCHAR, kSha256Bytes> digest{};
    if (!Succeeded(::BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0)))
        return {};
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const UCHAR byte : digest) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

}  // namespace plakaru::platform::win32
