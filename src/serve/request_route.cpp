#include "serve/request_route.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace plakaru::serve {

namespace {

using Json = nlohmann::json;

// POST /pictures: {"template": ID, "lines": [up to four strings]}.
std::variant<RequestFault, PictureRequest> ParsePosted(const std::string& text) {
    const Json body = Json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return RequestFault{400, "the body is not a JSON object"};
    const auto templateField = body.find("template");
    const auto linesField = body.find("lines");
    if (templateField == body.end() || !templateField->is_number_integer())
        return RequestFault{400, "\"template\" must be a template's number"};
    PictureRequest request;
    const auto number = templateField->get<std::int64_t>();
    request.templateId = number >= 1 && number <= 999'999'999 ? static_cast<int>(number) : 0;
    if (linesField == body.end()) return request;
    if (!linesField->is_array() || linesField->size() > kLineCount ||
        !std::all_of(linesField->begin(), linesField->end(),
                     [](const Json& line) { return line.is_string(); }))
        return RequestFault{400, "\"lines\" must be an array of at most four strings"};
    for (std::size_t i = 0; i < linesField->size(); ++i) {
        request.lines[i] = (*linesField)[i].get<std::string>();
        if (auto fault = CheckLine(request.lines[i])) return *fault;
    }
    return request;
}

}  // namespace

Route RouteOf(const platform::HttpRequest& request) {
    if (request.targetLength > kMaxTargetBytes)
        return RequestFault{414, "the address is longer than " + std::to_string(kMaxTargetBytes) + " bytes"};
    if (request.bodyTooLarge) return RequestFault{413, "the body is too large"};
    const std::string_view path = request.path;
    const bool get = request.method == "GET";
    const bool head = request.method == "HEAD";
    const bool picturePath = path == kPicturesPrefix || path.starts_with(std::string(kPicturesPrefix) + "/");
    const bool known = path == "/templates" || path == "/healthz" || path == "/metrics" || picturePath;
    if (!known) return RequestFault{404, "no such address"};
    if (request.method == "POST" && path == kPicturesPrefix) {
        auto posted = ParsePosted(request.body);
        if (auto* fault = std::get_if<RequestFault>(&posted)) return std::move(*fault);
        return PictureAsk{PictureKind::Post, std::get<PictureRequest>(std::move(posted))};
    }
    if (!get && !head)
        return RequestFault{
            405, "this address takes GET and HEAD" + std::string(path == kPicturesPrefix ? " and POST" : "")};
    if (path == "/templates") return Page::Templates;
    if (path == "/healthz") return Page::Health;
    if (path == "/metrics") return Page::Metrics;
    auto parsed = ParsePicturePath(path.substr(kPicturesPrefix.size()));
    if (auto* fault = std::get_if<RequestFault>(&parsed)) return std::move(*fault);
    return PictureAsk{head ? PictureKind::Head : PictureKind::Get,
                      std::get<PictureRequest>(std::move(parsed))};
}

}  // namespace plakaru::serve
