// The header block of one request, from caller header lines and an address a page gave.
// Input: one byte choosing GET or POST, then extra headers, address and POST data, separated
// by zero bytes.

#include <string>

#include "fuzz_support.h"
#include "text/system_texts.h"
#include "web/ascii_case.h"
#include "web/header_block.h"

using namespace plakaru;

namespace {

// A header name (ASCII) found where a character of the block starts, letter case ignored: the
// block's search goes by GBK character, so a name whose first letter is the trail byte of a
// double-byte character does not count.
bool ContainsName(std::string_view block, std::string_view name) {
    for (std::size_t at = 0; at + name.size() <= block.size(); at += web::GbkCharacterLength(block, at)) {
        if (fuzz::SameIgnoringAsciiCase(block.substr(at, name.size()), name)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto fields = fuzz::Fields(fuzz::AsView(data + 1, size - 1), 3);
    web::HeaderBlockInput input;
    input.post = (data[0] & 1) != 0;
    input.extraHeaders = Text(fields[0]);
    input.address = Text(fields[1]);
    input.postData = Text(fields[2]);

    const Text block = web::BuildHeaderBlock(input);
    const std::string_view out = block.view();

    // The caller's lines come first, unchanged; what follows is whole lines only.
    FUZZ_CHECK(out.starts_with(input.extraHeaders.view()));
    const std::string_view added = out.substr(input.extraHeaders.size());
    FUZZ_CHECK(added.empty() || added.ends_with("\r\n"));
    // Every default name is present afterwards, whether the caller gave it or the routine added it.
    for (const std::string_view name :
         {texts::kHttpAcceptName, texts::kHttpRefererName, texts::kHttpAcceptLanguageName}) {
        FUZZ_CHECK(ContainsName(input.extraHeaders.view(), name) || ContainsName(added, name));
    }
    // A POST with data ends with its form type and its exact length.
    const std::string postLines = input.post && !input.postData.empty()
                                      ? std::string(texts::kHttpFormTypeLine) +
                                            std::string(texts::kHttpContentLengthName) +
                                            std::to_string(input.postData.size()) + std::string(texts::kHttpLineEnd)
                                      : std::string();
    FUZZ_CHECK(out.ends_with(postLines));
    // When the caller named every default line, nothing but the POST lines is added.
    const bool namedAll = ContainsName(input.extraHeaders.view(), texts::kHttpAcceptName) &&
                          ContainsName(input.extraHeaders.view(), texts::kHttpRefererName) &&
                          ContainsName(input.extraHeaders.view(), texts::kHttpAcceptLanguageName);
    if (namedAll) FUZZ_CHECK(added == postLines);
    return 0;
}
