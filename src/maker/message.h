#pragma once
// A message of the batch command, kept as its English format and the values that fill it, so
// that it can be shown in the user's language: the format is what a translation is looked up
// by, and the values (file names, line numbers, the site's words) are never translated.

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plakaru::maker {

struct Message {
    std::string format;  // English; "%s" takes the next value, "%N$s" the Nth, "%%" is "%"
    std::vector<std::string> values;

    bool operator==(const Message&) const = default;
};

// A message with its values. The format is a literal in the code: the command's message
// catalogue is made from these calls.
template <typename... Values>
Message Msg(std::string_view format, Values&&... values) {
    return Message{std::string(format), {std::string(std::forward<Values>(values))...}};
}

// The format with its values put in; a directive without a value stays as it is written.
[[nodiscard]] std::string Fill(std::string_view format, const std::vector<std::string>& values);

// The message as the code writes it, untranslated.
[[nodiscard]] inline std::string InEnglish(const Message& message) {
    return Fill(message.format, message.values);
}

inline std::ostream& operator<<(std::ostream& out, const Message& message) {
    return out << InEnglish(message);
}

}  // namespace plakaru::maker
