#include "backends/win32/page_call.h"

#include <nlohmann/json.hpp>

#include "platform/gbk_codec.h"
#include "backends/win32/embedded_page_driver_script.h"

namespace plakaru::platform::win32 {

namespace main_page_calls {
PageCall Attach() {
    return {"attach", {}, {}, false, {}};
}
PageCall SetInputValue(const Text& locator, const Text& value) {
    return {"setInputValue", locator, value, false, {}};
}
PageCall ClickImage(const Text& locator) {
    return {"clickImage", locator, {}, false, {}};
}
PageCall GetImageSrc(const Text& locator) {
    return {"getImageSrc", locator, {}, false, {}};
}
}  // namespace main_page_calls

namespace hidden_page_calls {
PageCall SetInputValue(const Text& locator, const Text& value) {
    return {"setInputValue", locator, value, true, {}};
}
PageCall ClickImage(const Text& locator) {
    return {"clickImage", locator, {}, true, {}};
}
PageCall ReadImage(const Text& locator) {
    return {"getImageStateText", locator, {}, true, {}};
}
PageCall WatchImage(const Text& locator) {
    return {"watchImageText", locator, {}, true, "external"};
}
}  // namespace hidden_page_calls

std::string PageCallData(const PageCall& call) {
    nlohmann::json data = nlohmann::json::object();
    data["operation"] = std::string(call.operation);
    if (call.locator) data["locator"] = GbkToUtf8(call.locator->view());
    if (call.text) data["text"] = GbkToUtf8(call.text->view());
    if (call.attach) data["attach"] = true;
    if (!call.tell.empty()) data["tell"] = std::string(call.tell);
    return data.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::wstring DriverScript() {
    const std::string_view script = EmbeddedPageDriverScript();
    return {script.begin(), script.end()};  // ASCII: each byte is its own character
}

std::wstring PageCallScript(std::wstring_view script, const PageCall& call) {
    const std::string data = PageCallData(call);
    std::wstring applied;
    applied.reserve(script.size() + data.size() + 4);
    applied += L'(';
    applied += script;
    applied += L")(";
    applied.append(data.begin(), data.end());  // ASCII only
    applied += L')';
    return applied;
}

std::optional<ImageStateText> ParseImageStateText(std::wstring_view answer) {
    if (answer.size() < 2) return std::nullopt;
    return ImageStateText{answer[0] == L'1', answer[1] == L'1', std::wstring(answer.substr(2))};
}

std::optional<WatchedImageText> ParseWatchedImageText(std::wstring_view answer) {
    if (answer.size() < 3) return std::nullopt;
    const wchar_t way = answer[2];
    if (way != L'm' && way != L'p' && way != L'n') return std::nullopt;
    WatchedImageText watched;
    watched.image = ImageStateText{answer[0] == L'1', answer[1] == L'1', std::wstring(answer.substr(3))};
    watched.watched = way != L'n';
    return watched;
}

}  // namespace plakaru::platform::win32
