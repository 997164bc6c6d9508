/*
 * Grows one string from the caller's lines, so each default is checked against what is already
 * there and gives way to a header the caller named.
 */
#include "web/header_block.h"

#include <string>
#include <string_view>

#include "text/system_texts.h"
#include "web/ascii_case.h"

namespace plakaru::web {
namespace {

void AppendUnlessNamed(std::string& block, std::string_view name, std::string_view line) {
    // The search also covers lines added by earlier calls, so the order of the calls matters.
    if (!ContainsIgnoringCase(block, name)) block += line;
}

}  // namespace

Text BuildHeaderBlock(const HeaderBlockInput& input) {
    std::string block = input.extraHeaders.str();
    AppendUnlessNamed(block, texts::kHttpAcceptName, texts::kHttpAcceptLine);
    const std::string refererLine =
        std::string(texts::kHttpRefererName) + input.address.str() + std::string(texts::kHttpLineEnd);
    AppendUnlessNamed(block, texts::kHttpRefererName, refererLine);
    AppendUnlessNamed(block, texts::kHttpAcceptLanguageName, texts::kHttpAcceptLanguageLine);
    if (input.post && !input.postData.empty()) {
        block += texts::kHttpFormTypeLine;
        block += texts::kHttpContentLengthName;
        // Counts bytes, not characters: "a=1&b=2" gives 7. HttpFetchOutcome sends these same bytes
        // as the body, so the two agree.
        block += std::to_string(input.postData.size());
        block += texts::kHttpLineEnd;
    }
    return Text(block);
}

}  // namespace plakaru::web
