#include "maker/message.h"

#include <cstddef>

namespace plakaru::maker {

std::string Fill(std::string_view format, const std::vector<std::string>& values) {
    std::string filled;
    std::size_t next = 0;  // the value a plain "%s" takes
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '%') {
            filled += format[at];
            continue;
        }
        const std::string_view rest = format.substr(at + 1);
        if (rest.starts_with('%')) {
            filled += '%';
            ++at;
        } else if (rest.starts_with('s')) {
            filled += next < values.size() ? values[next] : std::string("%s");
            ++next;
            ++at;
        } else if (rest.size() >= 3 && rest[0] >= '1' && rest[0] <= '9' && rest.substr(1, 2) == "$s") {
            const std::size_t index = static_cast<std::size_t>(rest[0] - '1');
            filled += index < values.size() ? values[index] : std::string(format.substr(at, 4));
            at += 3;
        } else {
            filled += '%';
        }
    }
    return filled;
}

}  // namespace plakaru::maker
