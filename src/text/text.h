#pragma once
// The two kinds of byte string the program deals in.
//
// A Text is a GBK string that ends at its first zero byte: it never holds a zero byte.
// A Bytes buffer is counted and may hold zero bytes (picture files, HTTP bodies).
// Keeping them apart in the types makes every place that turns bytes into text visible.

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace plakaru {

class Bytes {
public:
    Bytes() = default;
    explicit Bytes(std::string raw) : raw_(std::move(raw)) {}
    explicit Bytes(std::string_view raw) : raw_(raw) {}

    [[nodiscard]] const std::string& raw() const { return raw_; }
    [[nodiscard]] std::string_view view() const { return raw_; }
    [[nodiscard]] std::size_t size() const { return raw_.size(); }
    [[nodiscard]] bool empty() const { return raw_.empty(); }
    [[nodiscard]] const char* data() const { return raw_.data(); }

    void Append(const char* data, std::size_t count) { raw_.append(data, count); }

    friend bool operator==(const Bytes&, const Bytes&) = default;

private:
    std::string raw_;
};

class Text {
public:
    Text() = default;
    // Both constructors keep the bytes up to the first zero byte, unchanged.
    Text(const char* zeroTerminated)
        : Text(std::string_view(zeroTerminated ? zeroTerminated : "")) {
    }  // NOLINT(google-explicit-constructor)
    Text(std::string_view bytes)
        : value_(bytes.substr(0, bytes.find('\0'))) {}  // NOLINT(google-explicit-constructor)
    explicit Text(const std::string& bytes) : Text(std::string_view(bytes)) {}

    // The one place where a byte buffer becomes a text: its bytes unchanged up to the first
    // zero byte, with no character-set conversion.
    static Text FromBytes(const Bytes& bytes) { return Text(bytes.view()); }

    [[nodiscard]] const std::string& str() const { return value_; }
    [[nodiscard]] std::string_view view() const { return value_; }
    [[nodiscard]] const char* c_str() const { return value_.c_str(); }
    [[nodiscard]] std::size_t size() const { return value_.size(); }
    [[nodiscard]] bool empty() const { return value_.empty(); }
    [[nodiscard]] Bytes ToBytes() const { return Bytes(value_); }

    Text& operator+=(const Text& more) {
        value_ += more.value_;
        return *this;
    }
    friend Text operator+(Text left, const Text& right) { return left += right; }

    friend bool operator==(const Text&, const Text&) = default;
    friend auto operator<=>(const Text&, const Text&) = default;

private:
    std::string value_;
};

}  // namespace plakaru
