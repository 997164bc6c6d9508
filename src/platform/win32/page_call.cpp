#include "platform/win32/page_call.h"

#include <nlohmann/json.hpp>

#include "platform/gbk_codec.h"

namespace plakaru::platform::win32 {

std::string PageCallData(const PageCall& call) {
    nlohmann::json data = nlohmann::json::object();
    data["operation"] = std::string(call.operation);
    if (call.locator) data["locator"] = GbkToUtf8(call.locator->view());
    if (call.text) data["text"] = GbkToUtf8(call.text->view());
    return data.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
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

}  // namespace plakaru::platform::win32
