#pragma once
// Shared pieces of the fuzz targets: a property check that stops the run with the failed
// condition, and splitting one input into several fields.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

// A property of the routine under test that must hold for every input. A failure aborts, which
// libFuzzer reports as a finding (saving the input) and the corpus replay as a failed test.
#define FUZZ_CHECK(condition)                                                                \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, \
                         #condition);                                                        \
            std::abort();                                                                    \
        }                                                                                    \
    } while (false)

namespace plakaru::fuzz {

inline std::string_view AsView(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at its zero bytes into at most `count` fields (the last one keeps the rest,
// zero bytes included); missing fields are empty. Texts end at a zero byte, so a zero is the
// natural field separator for inputs that become several texts.
inline std::vector<std::string_view> Fields(std::string_view input, std::size_t count) {
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        const std::size_t zero = input.find('\0');
        if (zero == std::string_view::npos) break;
        fields.push_back(input.substr(0, zero));
        input.remove_prefix(zero + 1);
    }
    fields.push_back(input);
    fields.resize(count);
    return fields;
}

// ASCII letters folded, every other byte compared as it is; written here rather than taken
// from the code under test, so the properties do not lean on what they check.
inline bool SameIgnoringAsciiCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (fold(left[i]) != fold(right[i])) return false;
    }
    return true;
}

}  // namespace plakaru::fuzz
