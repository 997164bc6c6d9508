#include "platform/gbk_codec.h"

#include <iconv.h>

#include <algorithm>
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

// ASCII reads the same in UTF-8 and in GB18030, so most addresses and numbers need no converter.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Converts `input` and substitutes `replacement` for each sequence iconv cannot read, so a
// stray byte never loses the rest of the text. `cd` is reset before use.
std::string Convert(iconv_t cd, std::string_view input, std::string_view replacement,
                    std::size_t badSequenceLength) {
    std::string out;
    if (IsAscii(input)) return std::string(input);
    if (cd == nullptr) return out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(input.size() * 2);
    char* in = const_cast<char*>(input.data());  // iconv's signature is not const-correct
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (truncated sequence at the end): skip the bad bytes.
        out.append(replacement);
        const std::size_t skip = std::min(badSequenceLength, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    return out;
}

}  // namespace

// Opening a converter costs more than most conversions (a catalogue converts hundreds of
// thousands of short texts), so each thread keeps one per direction for its lifetime.
std::string Utf8ToGbk(std::string_view utf8) {
    thread_local const IconvHandle toGbk = OpenIconv("GB18030", "UTF-8");
    return Convert(static_cast<iconv_t>(toGbk.get()), utf8, "?", 1);
}

std::string GbkToUtf8(std::string_view gbk) {
    thread_local const IconvHandle toUtf8 = OpenIconv("UTF-8", "GB18030");
    return Convert(static_cast<iconv_t>(toUtf8.get()), gbk, "\xEF\xBF\xBD", 1);
}

}  // namespace plakaru::platform
