#include "make/message_catalogue.h"

#include <cstdint>
#include <optional>

namespace plakaru::make {

namespace {

constexpr std::uint32_t kMoMagic = 0x950412de;

// The 32-bit word at `at`, little-endian unless `bigEndian`; absent past the end.
std::optional<std::uint32_t> Word(std::string_view bytes, std::size_t at, bool bigEndian) {
    if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte =
            static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(bigEndian ? i : 3 - i)]);
        word = (word << 8) | byte;
    }
    return word;
}

// String `index` of the table at `table`: its length and offset, the string inside the file.
std::optional<std::string_view> TableString(std::string_view bytes, std::uint32_t table, std::uint32_t index,
                                            bool bigEndian) {
    const std::size_t entry = static_cast<std::size_t>(table) + static_cast<std::size_t>(index) * 8;
    const std::optional<std::uint32_t> length = Word(bytes, entry, bigEndian);
    const std::optional<std::uint32_t> offset = Word(bytes, entry + 4, bigEndian);
    if (!length || !offset || *offset > bytes.size() || bytes.size() - *offset < *length) return std::nullopt;
    return bytes.substr(*offset, *length);
}

// A language or locale name that names Chinese ("zh", "zh_CN.UTF-8") or English.
bool NamesLanguage(std::string_view name, std::string_view language) {
    return name.starts_with(language) &&
           (name.size() == language.size() || name[language.size()] == '_' || name[language.size()] == '.' ||
            name[language.size()] == '@' || name[language.size()] == '-');
}

}  // namespace

MessageCatalogue::MessageCatalogue(std::string_view mo) {
    // The magic number tells the byte order the file was written in.
    bool bigEndian = false;
    if (Word(mo, 0, false) != kMoMagic) {
        if (Word(mo, 0, true) != kMoMagic) return;
        bigEndian = true;
    }
    const std::optional<std::uint32_t> revision = Word(mo, 4, bigEndian);
    const std::optional<std::uint32_t> count = Word(mo, 8, bigEndian);
    const std::optional<std::uint32_t> originals = Word(mo, 12, bigEndian);
    const std::optional<std::uint32_t> translations = Word(mo, 16, bigEndian);
    if (!revision || (*revision >> 16) != 0 || !count || !originals || !translations) return;
    // Each string takes 8 bytes of each table: more strings than that cannot fit.
    if (*count > mo.size() / 8) return;
    std::unordered_map<std::string_view, std::string_view> read;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::optional<std::string_view> english = TableString(mo, *originals, i, bigEndian);
        const std::optional<std::string_view> translated = TableString(mo, *translations, i, bigEndian);
        if (!english || !translated) return;
        // The header (the empty key) and fuzzy or empty entries are no translations.
        if (!english->empty() && !translated->empty()) read.emplace(*english, *translated);
    }
    translations_ = std::move(read);
}

std::string_view MessageCatalogue::Translate(std::string_view english) const {
    const auto found = translations_.find(english);
    return found == translations_.end() ? english : found->second;
}

bool AsksForChinese(const LocaleVariables& variables) {
    std::string_view locale = variables.all;
    if (locale.empty()) locale = variables.messages;
    if (locale.empty()) locale = variables.lang;
    if (locale.empty() || locale == "C" || locale == "POSIX") return false;
    for (std::string_view list = variables.language; !list.empty();) {
        const std::size_t colon = list.find(':');
        const std::string_view language = list.substr(0, colon);
        if (NamesLanguage(language, "zh")) return true;
        if (NamesLanguage(language, "en")) return false;
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return NamesLanguage(locale, "zh");
}

}  // namespace plakaru::make
