#include "skin/skin_scheme.h"

#include <algorithm>

namespace plakaru::skin {
namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsValid(ValueKind kind, std::string_view value) {
    switch (kind) {
        case ValueKind::Colour:
            return value.size() == 7 && value[0] == '#' &&
                   std::all_of(value.begin() + 1, value.end(), IsHexDigit);
        case ValueKind::Pixels:
            return !value.empty() && value.size() <= 2 && std::all_of(value.begin(), value.end(), IsDigit);
    }
    return false;
}

const SchemeKey* FindKey(std::string_view name) {
    const auto* found = std::find_if(std::begin(kSchemeKeys), std::end(kSchemeKeys),
                                     [name](const SchemeKey& key) { return key.name == name; });
    return found == std::end(kSchemeKeys) ? nullptr : found;
}

}  // namespace

std::optional<Scheme> ReadScheme(const Entries& entries) {
    Scheme scheme;
    for (const auto& entry : entries) {
        const SchemeKey* key = FindKey(entry.key);
        if (key == nullptr || !IsValid(key->kind, entry.value)) return std::nullopt;
        if (!scheme.emplace(entry.key, entry.value).second) return std::nullopt;
    }
    if (scheme.size() != std::size(kSchemeKeys)) return std::nullopt;
    return scheme;
}

}  // namespace plakaru::skin
