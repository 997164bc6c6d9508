#include "catalogue/text_routines.h"

#include <string_view>

#include "web/ascii_case.h"

namespace plakaru::catalogue {

Text TextBefore(const Text& source, const Text& marker) {
    const std::size_t at = web::FindCharacters(source.view(), marker.view());
    if (at == std::string_view::npos) return {};
    return Text(source.view().substr(0, at));
}

Text TextBetween(const Text& source, const Text& left, const Text& right) {
    const std::string_view text = source.view();
    const std::size_t leftAt = web::FindIgnoringCase(text, left.view(), 0);
    if (leftAt == std::string_view::npos) return {};
    const std::size_t start = leftAt + left.size();
    const std::size_t rightAt = web::FindIgnoringCase(text, right.view(), start);
    if (rightAt == std::string_view::npos) return {};
    return Text(text.substr(start, rightAt - start));
}

}  // namespace plakaru::catalogue
