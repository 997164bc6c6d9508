#include "web/url_parts.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>

#include "text/system_texts.h"
#include "web/ascii_case.h"

namespace plakaru::web {
namespace {

constexpr int kDefaultPort = 80;

struct HostPart {
    std::string_view text;
    // Position in the address of the "/" that ends the host part; npos when it runs to the end.
    std::size_t endMark = std::string_view::npos;
};

HostPart FindHostPart(std::string_view address) {
    const std::size_t start =
        StartsWithIgnoringCase(address, texts::kHttpScheme) ? texts::kHttpScheme.size() : 0;
    const std::size_t slash = address.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? address.size() : slash;
    return {address.substr(start, end - start), slash};
}

// Leading decimal digits as a number; 0 when there are none, INT_MAX when too large.
int LeadingNumber(std::string_view text) {
    long long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        number = number * 10 + (c - '0');
        // Tested after every digit, so `number` stays below about ten times INT_MAX and cannot
        // overflow, however long the digits run.
        if (number > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(number);
}

// The scheme name before "://"; none when the address does not begin with one.
std::optional<std::string_view> SchemeOf(std::string_view address) {
    const std::size_t end = address.find("://");
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    const std::string_view scheme = address.substr(0, end);
    const auto isSchemeByte = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '-' || c == '.';
    };
    if (!std::all_of(scheme.begin(), scheme.end(), isSchemeByte)) return std::nullopt;
    return scheme;
}

bool IsWebScheme(std::string_view scheme) {
    return EqualsIgnoringCase(scheme, "http") || EqualsIgnoringCase(scheme, "https");
}

}  // namespace

bool IsWebAddress(std::string_view address) {
    const std::optional<std::string_view> scheme = SchemeOf(address);
    return scheme && IsWebScheme(*scheme) && address.size() > scheme->size() + 3;
}

bool MayLoadInPage(std::string_view address, bool inFrame) {
    constexpr std::string_view kScriptLink = "javascript:";
    if (IsWebAddress(address)) return true;
    if (address.size() >= kScriptLink.size() &&
        EqualsIgnoringCase(address.substr(0, kScriptLink.size()), kScriptLink))
        return true;
    return inFrame &&
           (EqualsIgnoringCase(address, "about:blank") || EqualsIgnoringCase(address, "about:srcdoc"));
}

bool NamesAnotherScheme(std::string_view address) {
    const std::optional<std::string_view> scheme = SchemeOf(address);
    return scheme && !IsWebScheme(*scheme);
}

Text UrlHost(const Text& address) {
    const std::string_view hostPart = FindHostPart(address.view()).text;
    return Text(LowerCaseGbk(hostPart.substr(0, hostPart.find(':'))));
}

int UrlPort(const Text& address) {
    const std::string_view hostPart = FindHostPart(address.view()).text;
    const std::size_t colon = hostPart.find(':');
    return colon == std::string_view::npos ? kDefaultPort : LeadingNumber(hostPart.substr(colon + 1));
}

Text UrlPath(const Text& address) {
    const HostPart hostPart = FindHostPart(address.view());
    return hostPart.endMark == std::string_view::npos ? Text("/")
                                                      : Text(address.view().substr(hostPart.endMark));
}

}  // namespace plakaru::web
