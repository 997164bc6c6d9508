#include "platform/linux/gbk_codec.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace plakaru::platform {
namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenIconv(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;  // NOLINT(performance-no-int-to-ptr)
    return IconvHandle(cd);
}

// Converts `input` and substitutes `replacement` for each sequence iconv cannot read, so a
// stray byte never loses the rest of the text.
std::string Convert(const char* to, const char* from, std::string_view input, std::string_view replacement,
                    std::size_t badSequenceLength) {
    IconvHandle cd = OpenIconv(to, from);
    std::string out;
    if (!cd) return out;
    out.reserve(input.size() * 2);
    char* in = const_cast<char*>(input.data());  // iconv's signature is not const-correct
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (truncated sequence at the end): skip the bad bytes.
        out.append(replacement);
        const std::size_t skip = std::min(badSequenceLength, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    return out;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) { return Convert("GB18030", "UTF-8", utf8, "?", 1); }

std::string GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "GB18030", gbk, "\xEF\xBF\xBD", 1); }

}  // namespace plakaru::platform
