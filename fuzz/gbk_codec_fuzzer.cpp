// GBK (GB18030) <-> Unicode conversion at the backend boundary, on any bytes either way.
// Valid GB18030 round-trips to exactly its bytes, valid UTF-8 to exactly its bytes (but for the
// few characters without a GB18030 form), and any bytes give well-formed output.

#include <iconv.h>

#include <memory>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "platform/gbk_codec.h"

using namespace plakaru;

namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Converter = std::unique_ptr<void, IconvCloser>;

// A strict conversion that fails on the first bad or cut-off sequence: the independent judge
// of which inputs are valid in their character set.
std::optional<std::string> StrictConvert(const Converter& converter, std::string_view input) {
    const auto cd = static_cast<iconv_t>(converter.get());
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());  // iconv's signature is not const-correct
    std::size_t inLeft = input.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

bool IsGb18030(std::string_view bytes) {
    static const Converter fromGb18030(iconv_open("UTF-8", "GB18030"));
    return StrictConvert(fromGb18030, bytes).has_value();
}

// Valid UTF-8 whose every character has a GB18030 form. The C library's GB18030 table gives
// none to 24 private-use code points (U+E78D..U+E796, U+E816..U+E864 in part), whose characters
// GB18030 has since given standard code points; they convert to '?'.
bool HasGb18030Form(std::string_view bytes) {
    static const Converter toGb18030(iconv_open("GB18030", "UTF-8"));
    return StrictConvert(toGb18030, bytes).has_value();
}

bool IsUtf8(std::string_view bytes) {
    static const Converter fromUtf8(iconv_open("UTF-32LE", "UTF-8"));
    return StrictConvert(fromUtf8, bytes).has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::AsView(data, size);

    // The bytes read as GB18030: always well-formed UTF-8; valid GB18030 comes back unchanged.
    const std::string unicode = platform::GbkToUtf8(bytes);
    FUZZ_CHECK(IsUtf8(unicode));
    if (IsGb18030(bytes)) FUZZ_CHECK(platform::Utf8ToGbk(unicode) == bytes);

    // The bytes read as UTF-8: always valid GB18030; valid UTF-8 comes back unchanged when every
    // character has a GB18030 form.
    const std::string gbk = platform::Utf8ToGbk(bytes);
    FUZZ_CHECK(IsGb18030(gbk));
    if (HasGb18030Form(bytes)) FUZZ_CHECK(platform::GbkToUtf8(gbk) == bytes);
    return 0;
}
