// The batch command's input readers on whatever a user hands them: the whole input as a batch
// file, and the input cut at its zero bytes as an argument vector (for the command line) and as
// a choice of template among titles. The rules checked are written here from the command's
// documentation, apart from the code under test.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "maker/batch_input.h"

using namespace plakaru;
using namespace plakaru::maker;

namespace {

// Well-formed UTF-8 by the byte ranges each sequence may take (the table of well-formed byte
// sequences) rather than by decoding, so that it and IsUtf8 check each other.
bool WellFormedUtf8(std::string_view text) {
    struct Form {
        unsigned char leadLow, leadHigh, secondLow, secondHigh;
        std::size_t length;
    };
    static constexpr std::array<Form, 8> kForms = {{
        {0xC2, 0xDF, 0x80, 0xBF, 2},
        {0xE0, 0xE0, 0xA0, 0xBF, 3},
        {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3},
        {0xEE, 0xEF, 0x80, 0xBF, 3},
        {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4},
        {0xF4, 0xF4, 0x80, 0x8F, 4},
    }};
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const auto form = std::find_if(kForms.begin(), kForms.end(), [&](const Form& f) {
            return lead >= f.leadLow && lead <= f.leadHigh;
        });
        if (form == kForms.end() || text.size() - i < form->length) return false;
        if (byte(i + 1) < form->secondLow || byte(i + 1) > form->secondHigh) return false;
        for (std::size_t k = 2; k < form->length; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
        }
        i += form->length;
    }
    return true;
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A line of the batch file as the documentation describes it: numbered from 1 by the LFs before
// it, without its LF, its CR and (on line 1) a byte order mark; with every reason it may be
// refused for.
struct ReferenceLine {
    int number = 0;
    std::string_view text;
    std::vector<std::string_view> faults;
};

std::vector<ReferenceLine> ReferenceLines(std::string_view file) {
    if (file.size() >= 3 && std::memcmp(file.data(), "\xEF\xBB\xBF", 3) == 0) file.remove_prefix(3);
    std::vector<ReferenceLine> lines;
    std::size_t start = 0;
    for (int number = 1;; ++number) {
        const std::size_t lf = file.find('\n', start);
        std::string_view text = file.substr(start, lf == std::string_view::npos ? lf : lf - start);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        ReferenceLine line{number, text, {}};
        if (!WellFormedUtf8(text)) line.faults.push_back("is not UTF-8 text");
        if (std::count(text.begin(), text.end(), '\t') > 3)
            line.faults.push_back("has more than four fields");
        if (std::any_of(text.begin(), text.end(),
                        [](char c) { return c != '\t' && static_cast<unsigned char>(c) < 0x20; }))
            line.faults.push_back("holds a control character");
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

void CheckBatchFile(std::string_view file) {
    const auto parsed = ParseBatchFile(file);
    const std::vector<ReferenceLine> reference = ReferenceLines(file);
    const auto faulty = std::find_if(reference.begin(), reference.end(),
                                     [](const ReferenceLine& line) { return !line.faults.empty(); });

    if (const auto* error = std::get_if<InputError>(&parsed)) {
        const std::string refusal = InEnglish(error->message);
        // Refused for the first line that breaks a rule, named by its number and one of the
        // rules it breaks; or, with every line empty, for the file as a whole.
        if (faulty == reference.end()) {
            FUZZ_CHECK(refusal == "the batch file has no lines");
            FUZZ_CHECK(std::all_of(reference.begin(), reference.end(),
                                   [](const ReferenceLine& line) { return line.text.empty(); }));
            return;
        }
        const std::string prefix = "line " + std::to_string(faulty->number) + " ";
        FUZZ_CHECK(refusal.starts_with(prefix));
        const std::string_view reason = std::string_view(refusal).substr(prefix.size());
        FUZZ_CHECK(std::find(faulty->faults.begin(), faulty->faults.end(), reason) != faulty->faults.end());
        return;
    }

    // Taken: every line keeps the rules, and each non-empty one is read, in order, with its
    // number and its text cut at the tabs into one to four fields.
    const auto& lines = std::get<std::vector<BatchLine>>(parsed);
    FUZZ_CHECK(faulty == reference.end());
    std::vector<const ReferenceLine*> nonEmpty;
    for (const ReferenceLine& line : reference) {
        if (!line.text.empty()) nonEmpty.push_back(&line);
    }
    FUZZ_CHECK(!lines.empty());
    FUZZ_CHECK(lines.size() == nonEmpty.size());
    int previousNumber = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const BatchLine& line = lines[i];
        const ReferenceLine& expected = *nonEmpty[i];
        FUZZ_CHECK(line.number > previousNumber);
        previousNumber = line.number;
        FUZZ_CHECK(line.number == expected.number);
        const auto used =
            static_cast<std::size_t>(std::count(expected.text.begin(), expected.text.end(), '\t')) + 1;
        FUZZ_CHECK(used >= 1 && used <= line.fields.size());
        std::string joined;
        for (std::size_t k = 0; k < line.fields.size(); ++k) {
            const std::string& field = line.fields[k];
            FUZZ_CHECK(!HasControlCharacter(field));
            FUZZ_CHECK(WellFormedUtf8(field));
            if (k >= used) {
                FUZZ_CHECK(field.empty());
                continue;
            }
            if (k > 0) joined += '\t';
            joined += field;
        }
        FUZZ_CHECK(joined == expected.text);
    }
}

// The input cut at every zero byte; an empty input is no argument at all.
std::vector<std::string> Arguments(std::string_view input) {
    std::vector<std::string> arguments;
    if (input.empty()) return arguments;
    while (true) {
        const std::size_t zero = input.find('\0');
        arguments.emplace_back(input.substr(0, zero));
        if (zero == std::string_view::npos) break;
        input.remove_prefix(zero + 1);
    }
    return arguments;
}

bool CameFromArguments(std::string_view value, const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& argument) {
        const std::size_t equals = argument.find('=');
        return argument == value || (argument.starts_with("--") && equals != std::string::npos &&
                                     argument.substr(equals + 1) == value);
    });
}

// The options written out again as a command line: each value after its option, or after "=".
std::vector<std::string> Written(const CommandOptions& options, bool withEquals) {
    std::vector<std::string> arguments;
    const auto add = [&](const std::string& name, const std::string& value) {
        if (withEquals) {
            arguments.push_back(name + "=" + value);
        } else {
            arguments.push_back(name);
            arguments.push_back(value);
        }
    };
    if (options.help) arguments.emplace_back("--help");
    if (options.list) arguments.emplace_back("--list");
    if (!options.templateChoice.empty()) add("--template", options.templateChoice);
    for (std::size_t i = 0; i < options.lines.size(); ++i) {
        if (!options.lines[i].empty()) add("--line" + std::to_string(i + 1), options.lines[i]);
    }
    if (options.output) arguments.insert(arguments.end(), {"-o", *options.output});  // no "=" form
    if (options.batchFile) add("--batch", *options.batchFile);
    if (options.outFolder) add("--out", *options.outFolder);
    if (options.jobs != kDefaultJobs) add("--jobs", std::to_string(options.jobs));
    if (options.force) arguments.emplace_back("--force");
    return arguments;
}

std::variant<CommandOptions, InputError> ParseWithoutThrowing(const std::vector<std::string>& arguments) {
    try {
        return ParseCommandLine(arguments);
    } catch (...) {
        // A command line is answered with options or a message, never with an exception.
        std::fprintf(stderr, "ParseCommandLine threw\n");
        std::abort();
    }
}

bool Accepted(const std::variant<CommandOptions, InputError>& parsed) {
    return std::holds_alternative<CommandOptions>(parsed);
}

void CheckCommandLine(const std::vector<std::string>& arguments) {
    const auto parsed = ParseWithoutThrowing(arguments);
    if (const auto* refused = std::get_if<InputError>(&parsed)) {
        FUZZ_CHECK(!InEnglish(refused->message).empty());
        return;
    }
    const CommandOptions& options = std::get<CommandOptions>(parsed);
    // Whatever is taken holds values the user gave, lines of UTF-8, and 1 to 16 jobs.
    FUZZ_CHECK(options.jobs >= 1 && options.jobs <= kMostJobs);
    for (const std::string& line : options.lines) {
        FUZZ_CHECK(WellFormedUtf8(line));
        FUZZ_CHECK(line.empty() || CameFromArguments(line, arguments));
    }
    for (const std::optional<std::string>& value : {options.output, options.batchFile, options.outFolder}) {
        FUZZ_CHECK(!value || CameFromArguments(*value, arguments));
    }
    FUZZ_CHECK(options.templateChoice.empty() || CameFromArguments(options.templateChoice, arguments));

    // The same options written out again, in either form, read back the same.
    for (const bool withEquals : {false, true}) {
        const auto again = ParseWithoutThrowing(Written(options, withEquals));
        FUZZ_CHECK(Accepted(again) && std::get<CommandOptions>(again) == options);
    }
    if (options.help) return;  // help is shown whatever else the line says

    if (options.list) {
        // --list takes no other option.
        FUZZ_CHECK(options.templateChoice.empty() && !options.batchFile && !options.output &&
                   !options.outFolder);
        return;
    }
    FUZZ_CHECK(!options.templateChoice.empty());
    // An option given twice is refused, whatever its values.
    std::vector<std::string> twice = Written(options, false);
    twice.push_back("--template=" + options.templateChoice);
    FUZZ_CHECK(!Accepted(ParseWithoutThrowing(twice)));
    if (!options.batchFile) {
        // One picture: the batch's options and "all" have no place here.
        FUZZ_CHECK(!options.outFolder && options.jobs == kDefaultJobs && !options.force);
        FUZZ_CHECK(options.templateChoice != "all");
        std::vector<std::string> forced = Written(options, false);
        forced.emplace_back("--force");
        FUZZ_CHECK(!Accepted(ParseWithoutThrowing(forced)));
        return;
    }
    // A batch needs --out, takes no -o and no --line1..4, and runs 1 to 16 jobs.
    FUZZ_CHECK(options.outFolder && !options.output);
    FUZZ_CHECK(std::all_of(options.lines.begin(), options.lines.end(),
                           [](const std::string& line) { return line.empty(); }));
    CommandOptions withoutOut = options;
    withoutOut.outFolder.reset();
    FUZZ_CHECK(!Accepted(ParseWithoutThrowing(Written(withoutOut, false))));
    // The same line without its own --jobs, so that the one added is the only one.
    CommandOptions defaultJobs = options;
    defaultJobs.jobs = kDefaultJobs;
    for (const char* jobs : {"0", "17", "-1", "4x", ""}) {
        std::vector<std::string> wrong = Written(defaultJobs, false);
        wrong.insert(wrong.end(), {"--jobs", jobs});
        FUZZ_CHECK(!Accepted(ParseWithoutThrowing(wrong)));
    }
    std::vector<std::string> most = Written(defaultJobs, false);
    most.emplace_back("--jobs=16");
    const auto withMost = ParseWithoutThrowing(most);
    FUZZ_CHECK(Accepted(withMost) && std::get<CommandOptions>(withMost).jobs == kMostJobs);
}

// Decimal digits only, small enough to be a template's number; a number as --list prints it,
// perhaps with leading zeros.
std::optional<long long> PlainNumber(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
        if (value > INT_MAX) return std::nullopt;
    }
    return value;
}

bool LooksLikeANumber(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool NamesTitle(std::string_view choice, std::string_view title) {
    constexpr std::string_view kOpen = "【";
    constexpr std::string_view kClose = "】";
    if (choice == title) return true;
    return choice.size() >= kOpen.size() + kClose.size() && choice.starts_with(kOpen) &&
           choice.ends_with(kClose) &&
           choice.substr(kOpen.size(), choice.size() - kOpen.size() - kClose.size()) == title;
}

void CheckTemplateChoice(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return;
    const std::string& choice = arguments[0];
    const std::vector<std::string> titles(arguments.begin() + 1, arguments.end());
    const auto firstTitle = std::find_if(titles.begin(), titles.end(),
                                         [&](const std::string& title) { return NamesTitle(choice, title); });
    for (const bool allowAll : {false, true}) {
        const std::vector<std::size_t> chosen = ResolveTemplates(choice, titles, allowAll);
        if (allowAll && choice == "all") {
            FUZZ_CHECK(chosen.size() == titles.size());
            for (std::size_t i = 0; i < chosen.size(); ++i) FUZZ_CHECK(chosen[i] == i);
            continue;
        }
        FUZZ_CHECK(chosen.size() <= 1);
        if (const std::optional<long long> number = PlainNumber(choice)) {
            // A number from 1 names that template, and any other number none.
            if (*number >= 1 && static_cast<std::size_t>(*number) <= titles.size()) {
                FUZZ_CHECK(chosen.size() == 1 && chosen[0] == static_cast<std::size_t>(*number - 1));
            } else {
                FUZZ_CHECK(chosen.empty());
            }
        } else if (!LooksLikeANumber(choice)) {
            // A title, with or without its 【】, names the first template of that title.
            if (firstTitle == titles.end()) {
                FUZZ_CHECK(chosen.empty());
            } else {
                FUZZ_CHECK(chosen.size() == 1 &&
                           chosen[0] == static_cast<std::size_t>(firstTitle - titles.begin()));
            }
        } else if (!chosen.empty()) {
            // A number out of reach (negative, too long) names no position; at most a title.
            FUZZ_CHECK(chosen[0] < titles.size() && NamesTitle(choice, titles[chosen[0]]));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::AsView(data, size);
    FUZZ_CHECK(IsUtf8(input) == WellFormedUtf8(input));
    CheckBatchFile(input);
    const std::vector<std::string> arguments = Arguments(input);
    for (const std::string& argument : arguments) FUZZ_CHECK(IsUtf8(argument) == WellFormedUtf8(argument));
    CheckCommandLine(arguments);
    CheckTemplateChoice(arguments);
    return 0;
}
