#pragma once
// The command's messages in the user's language. The translations are a gettext catalogue
// (zh_CN.po beside this file, compiled by msgfmt into an MO file that is built into the
// command), read here from its bytes, so that the command finds them on every system and in
// every copy, installed or not. The English of the code is the catalogue's key.

#include <string>
#include <string_view>
#include <unordered_map>

#include "maker/message.h"

namespace plakaru::make {

class MessageCatalogue {
public:
    // Translates nothing: every message stays in English.
    MessageCatalogue() = default;
    // The translations of a GNU MO file (either byte order, format revision 0); a file that is
    // not one, or whose tables point outside it, translates nothing. The bytes must outlive
    // the catalogue.
    explicit MessageCatalogue(std::string_view mo);

    // The translation of an English format, or the format itself where there is none.
    [[nodiscard]] std::string_view Translate(std::string_view english) const;
    // The message translated, with its values put in.
    [[nodiscard]] std::string operator()(const maker::Message& message) const {
        return maker::Fill(Translate(message.format), message.values);
    }
    [[nodiscard]] bool Empty() const { return translations_.empty(); }

private:
    std::unordered_map<std::string_view, std::string_view> translations_;
};

// The Chinese catalogue built into the command.
std::string_view ChineseCatalogueBytes();

// The locale variables of a POSIX system, as set ("" when unset).
struct LocaleVariables {
    std::string_view language;  // LANGUAGE: a list of languages, "zh_CN:en"
    std::string_view all;       // LC_ALL
    std::string_view messages;  // LC_MESSAGES
    std::string_view lang;      // LANG
};

// Whether these variables ask for Chinese messages, in gettext's order: the locale of messages
// is the first of LC_ALL, LC_MESSAGES and LANG that is set; unless it is "C" or "POSIX", the
// first language of LANGUAGE that is Chinese or English decides, and otherwise that locale
// does. Chinese is any "zh" locale (zh_CN, zh_TW, zh_SG.GBK, ...).
bool AsksForChinese(const LocaleVariables& variables);

}  // namespace plakaru::make
