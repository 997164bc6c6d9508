#include "backends/curl/proxy_list.h"

namespace plakaru::platform::curl {
namespace {

constexpr std::string_view kSeparators = " \t;";
constexpr std::string_view kHttpEntry = "http=";

std::optional<std::string_view> EntryForHttp(std::string_view list) {
    std::optional<std::string_view> forAll;
    std::size_t start = list.find_first_not_of(kSeparators);
    while (start != std::string_view::npos) {
        const std::size_t end = list.find_first_of(kSeparators, start);
        const std::string_view entry = list.substr(start, end == std::string_view::npos ? end : end - start);
        if (entry.substr(0, kHttpEntry.size()) == kHttpEntry) return entry.substr(kHttpEntry.size());
        if (entry.find('=') == std::string_view::npos && !forAll) forAll = entry;
        start = list.find_first_not_of(kSeparators, end);
    }
    return forAll;
}

}  // namespace

std::optional<std::string> HttpProxyFrom(std::string_view list) {
    const std::optional<std::string_view> entry = EntryForHttp(list);
    if (!entry || entry->empty()) return std::nullopt;
    if (entry->find("://") != std::string_view::npos) return std::string(*entry);
    return "http://" + std::string(*entry);
}

}  // namespace plakaru::platform::curl
