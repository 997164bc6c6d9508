#include "skin/skin_format.h"

#include <limits>

namespace plakaru::skin {
namespace {

constexpr std::size_t kMaxKey = std::numeric_limits<std::uint8_t>::max();
constexpr std::size_t kMaxValue = std::numeric_limits<std::uint16_t>::max();
constexpr std::size_t kMaxEntries = std::numeric_limits<std::uint16_t>::max();

void PutU16(std::string& out, std::size_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Reads the data front to back; every read fails once the data runs out.
class Reader {
public:
    explicit Reader(std::string_view data) : rest_(data) {}

    bool Bytes(std::size_t count, std::string_view& out) {
        if (rest_.size() < count) return false;
        out = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return true;
    }
    bool U8(std::size_t& out) {
        std::string_view byte;
        if (!Bytes(1, byte)) return false;
        out = static_cast<unsigned char>(byte[0]);
        return true;
    }
    bool U16(std::size_t& out) {
        std::string_view two;
        if (!Bytes(2, two)) return false;
        out = static_cast<unsigned char>(two[0]) |
              (static_cast<std::size_t>(static_cast<unsigned char>(two[1])) << 8);
        return true;
    }
    bool Entry(skin::Entry& out) {
        std::size_t length = 0;
        std::string_view key;
        std::string_view value;
        if (!U8(length) || !Bytes(length, key) || !U16(length) || !Bytes(length, value)) return false;
        out = {std::string(key), std::string(value)};
        return true;
    }
    [[nodiscard]] bool AtEnd() const { return rest_.empty(); }
    [[nodiscard]] std::size_t Remaining() const { return rest_.size(); }

private:
    std::string_view rest_;
};

}  // namespace

Encoded Encode(const Entries& entries) {
    if (entries.size() > kMaxEntries) return {FormatError::TooLarge, {}};
    std::string out(kMagic);
    PutU16(out, kVersion);
    PutU16(out, entries.size());
    for (const auto& entry : entries) {
        if (entry.key.size() > kMaxKey || entry.value.size() > kMaxValue) return {FormatError::TooLarge, {}};
        out.push_back(static_cast<char>(entry.key.size()));
        out += entry.key;
        PutU16(out, entry.value.size());
        out += entry.value;
    }
    return {FormatError::None, std::move(out)};
}

Decoded Decode(std::string_view data) {
    Reader reader(data);
    std::string_view magic;
    if (!reader.Bytes(kMagic.size(), magic)) return {FormatError::Truncated, {}};
    if (magic != kMagic) return {FormatError::BadMagic, {}};
    std::size_t version = 0;
    std::size_t count = 0;
    if (!reader.U16(version)) return {FormatError::Truncated, {}};
    if (version != kVersion) return {FormatError::BadVersion, {}};
    if (!reader.U16(count)) return {FormatError::Truncated, {}};
    // Every entry takes at least its three length bytes: a count the data cannot hold is cut-off
    // data, found before eight bytes can make room for 65535 entries.
    if (count > reader.Remaining() / 3) return {FormatError::Truncated, {}};
    Decoded decoded;
    decoded.entries.resize(count);
    for (auto& entry : decoded.entries) {
        if (!reader.Entry(entry)) return {FormatError::Truncated, {}};
    }
    if (!reader.AtEnd()) return {FormatError::TrailingBytes, {}};
    return decoded;
}

}  // namespace plakaru::skin
