#include "maker/batch_input.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <set>

#include "picture/file_name.h"
#include "text/byte_order_mark.h"

namespace plakaru::maker {

namespace {

std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

Message Usage() {
    return Msg(
        "Usage:\n"
        "  plakaru-make --version\n"
        "  plakaru-make --list\n"
        "  plakaru-make --template N|TITLE [--line1 TEXT] [--line2 TEXT] [--line3 TEXT] [--line4 TEXT] [-o "
        "FILE|-]\n"
        "  plakaru-make --template N|TITLE|all --batch FILE --out DIR [--jobs K] [--force]\n"
        "\n"
        "  --list          print the template catalogue: number and title\n"
        "  --template      the template by its number (from 1, as --list prints it) or title;\n"
        "                  \"all\" makes every template (with --batch)\n"
        "  --line1..4      the lines on the sign (UTF-8)\n"
        "  -o FILE         where the picture goes, replacing a file of that name;\n"
        "                  \"-\" writes it to standard output. Without -o: the template's\n"
        "                  title with the picture's extension, numbered (2), (3), ... where\n"
        "                  that name holds another picture\n"
        "  --batch FILE    one picture a line, up to four tab-separated fields (UTF-8);\n"
        "                  \"-\" reads standard input\n"
        "  --out DIR       the folder for the batch's pictures (made when missing)\n"
        "  --jobs K        pictures made at once, 1 to 16 (default 4)\n"
        "  --force         make pictures again that already exist (default: skip them)\n"
        "\n"
        "Exit status: 0 all made, 1 some failed or the site could not be read, 2 bad input,\n"
        "3 this version has expired, 130 interrupted.\n");
}

Message ShortUsage() {
    return Msg(
        "Usage: plakaru-make --list | --template N|TITLE [--line1..4 TEXT] [-o FILE|-]\n"
        "       plakaru-make --template N|TITLE|all --batch FILE|- --out DIR\n"
        "plakaru-make --help tells more.\n");
}

bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned minimum = 0;
        unsigned code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

bool HoldsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

namespace {

InputError UsageError(Message message) {
    return InputError{std::move(message), true};
}

}  // namespace

std::variant<CommandOptions, InputError> ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandOptions options;
    bool templateGiven = false;
    bool jobsGiven = false;
    std::set<std::string> givenNames;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An option's value: the next argument, or the text after "=".
        std::string name = argument;
        std::optional<std::string> inlineValue;
        if (argument.starts_with("--") && argument.find('=') != std::string::npos) {
            name = argument.substr(0, argument.find('='));
            inlineValue = argument.substr(argument.find('=') + 1);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        const bool takesValue = name == "--template" || name == "-o" || name == "--batch" ||
                                name == "--out" || name == "--jobs" ||
                                (name.starts_with("--line") && name.size() == 7);
        std::optional<std::string> given;
        if (takesValue) {
            given = value();
            if (!given) return UsageError(Msg("option %s needs a value", name));
        } else if (inlineValue) {
            return UsageError(Msg("option %s takes no value", name));
        }
        // One value an option: a second one would silently win over the first.
        if (!givenNames.insert(name == "-h" ? "--help" : name).second)
            return UsageError(Msg("option %s is given twice", name));
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--list") {
            options.list = true;
        } else if (name == "--force") {
            options.force = true;
        } else if (name == "--template") {
            options.templateChoice = *given;
            templateGiven = true;
        } else if (name == "-o") {
            options.output = *given;
        } else if (name == "--batch") {
            options.batchFile = *given;
        } else if (name == "--out") {
            options.outFolder = *given;
        } else if (name == "--jobs") {
            const std::optional<int> jobs = WholeNumber(*given);
            if (!jobs || *jobs < 1 || *jobs > kMostJobs)
                return UsageError(Msg("--jobs wants a number from 1 to %s", std::to_string(kMostJobs)));
            options.jobs = *jobs;
            jobsGiven = true;
        } else if (name.size() == 7 && name.starts_with("--line") && name[6] >= '1' && name[6] <= '4') {
            if (!IsUtf8(*given)) return InputError{Msg("%s is not UTF-8 text", name)};
            if (HoldsControlCharacter(*given)) return InputError{Msg("%s holds a control character", name)};
            options.lines[static_cast<std::size_t>(name[6] - '1')] = *given;
        } else {
            return UsageError(Msg("unknown option %s", argument));
        }
    }
    if (options.help) return options;
    const bool batch = options.batchFile.has_value();
    if (options.list) {
        if (templateGiven || batch || options.output || options.outFolder)
            return UsageError(Msg("--list takes no other option"));
        return options;
    }
    if (!templateGiven || options.templateChoice.empty())
        return UsageError(Msg("say which template: --template N|TITLE"));
    if (batch) {
        if (!options.outFolder) return UsageError(Msg("--batch needs --out DIR"));
        if (options.output) return UsageError(Msg("-o makes one picture; a batch goes to --out DIR"));
        for (const std::string& line : options.lines) {
            if (!line.empty())
                return UsageError(Msg("--batch takes its lines from the file, not from --line1..4"));
        }
        return options;
    }
    if (options.outFolder || jobsGiven || options.force)
        return UsageError(Msg("--out, --jobs and --force go with --batch"));
    if (options.templateChoice == "all") return UsageError(Msg("--template all needs --batch"));
    return options;
}

std::variant<std::vector<BatchLine>, InputError> ParseBatchFile(std::string_view content) {
    content = WithoutByteOrderMark(content);
    std::vector<BatchLine> lines;
    int number = 0;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(start, end - start);
        start = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!IsUtf8(line)) return InputError{Msg("line %s is not UTF-8 text", std::to_string(number))};
        if (line.empty()) continue;
        BatchLine batchLine{number, {}};
        std::size_t field = 0;
        std::size_t from = 0;
        while (true) {
            const std::size_t tab = line.find('\t', from);
            if (field == batchLine.fields.size())
                return InputError{Msg("line %s has more than four fields", std::to_string(number))};
            batchLine.fields[field++] =
                std::string(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        for (const std::string& text : batchLine.fields) {
            if (HoldsControlCharacter(text))
                return InputError{Msg("line %s holds a control character", std::to_string(number))};
        }
        lines.push_back(std::move(batchLine));
    }
    if (lines.empty()) return InputError{Msg("the batch file has no lines")};
    return lines;
}

std::vector<std::size_t> ResolveTemplates(std::string_view choice, const std::vector<std::string>& titles,
                                          bool allowAll) {
    std::vector<std::size_t> chosen;
    if (allowAll && choice == "all") {
        for (std::size_t i = 0; i < titles.size(); ++i) chosen.push_back(i);
        return chosen;
    }
    if (const std::optional<int> number = WholeNumber(choice)) {
        if (*number >= 1 && static_cast<std::size_t>(*number) <= titles.size())
            chosen.push_back(static_cast<std::size_t>(*number) - 1);
        return chosen;
    }
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (titles[i] == choice || "【" + titles[i] + "】" == choice) {
            chosen.push_back(i);
            break;
        }
    }
    return chosen;
}

Text BatchPictureStem(int lineNumber, const Text& title, int sameTitleIndex,
                      const std::array<std::string, 4>& fields) {
    // FNV-1a, 64 bits, over each part followed by a zero byte (no part holds one), so that no
    // two different sets of parts run together into the same bytes.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto add = [&hash](std::string_view part) {
        for (const char c : part) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        hash *= 0x100000001b3ULL;  // the zero byte that ends the part
    };
    add(title.view());
    add(std::to_string(sameTitleIndex));
    for (const std::string& field : fields) add(field);
    char stem[32];
    std::snprintf(stem, sizeof stem, "%04d-", lineNumber);
    char fingerprint[16];
    std::snprintf(fingerprint, sizeof fingerprint, "-%08x", static_cast<unsigned>(hash ^ (hash >> 32)));
    return Text(std::string_view(stem)) + picture::FittedFileName(title) +
           Text(std::string_view(fingerprint));
}

}  // namespace plakaru::maker
