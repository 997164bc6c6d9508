#pragma once
// UTF-16 texts read from windows, as UTF-8 for comparing with the tests' literals.

#include <string>
#include <string_view>

namespace plakaru::testing {

std::string Utf8(std::wstring_view wide);

}  // namespace plakaru::testing
