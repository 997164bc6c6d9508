#include "backends/curl/request_headers.h"

#include <array>
#include <string>
#include <vector>

namespace plakaru::platform::curl {
namespace {

// The headers libcurl adds on its own; a "Name:" entry tells it to leave each out.
constexpr std::array<std::string_view, 6> kAddedByLibcurl = {"Accept",         "Expect", "Content-Type",
                                                             "Content-Length", "Pragma", "Proxy-Connection"};

bool SameName(std::string_view left, std::string_view right) {
    return left.size() == right.size() && curl_strnequal(left.data(), right.data(), left.size()) != 0;
}

std::vector<std::string_view> SplitLines(std::string_view block) {
    std::vector<std::string_view> lines;
    while (!block.empty()) {
        const std::size_t end = block.find('\n');
        std::string_view line = block.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        block.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view NameOf(std::string_view line) {
    const std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
}

// libcurl reads "Name:" as "remove Name" and sends "Name;" as "Name:" with an empty value.
std::string AsListEntry(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && line.find_first_not_of(' ', colon + 1) == std::string_view::npos) {
        return std::string(line.substr(0, colon)) + ";";
    }
    return std::string(line);
}

void Append(HeaderList& list, const std::string& entry) {
    curl_slist* grown = curl_slist_append(list.get(), entry.c_str());
    if (grown == nullptr) return;  // out of memory: the list keeps what it had
    static_cast<void>(list.release());
    list.reset(grown);
}

}  // namespace

HeaderList ToHeaderList(std::string_view block) {
    HeaderList list;
    const std::vector<std::string_view> lines = SplitLines(block);
    for (const std::string_view line : lines) Append(list, AsListEntry(line));
    for (const std::string_view added : kAddedByLibcurl) {
        bool named = false;
        for (const std::string_view line : lines) named = named || SameName(NameOf(line), added);
        if (!named) Append(list, std::string(added) + ":");
    }
    return list;
}

}  // namespace plakaru::platform::curl
