#pragma once
// The demo site as plakaru-check is given it: HOST[:PORT], the form of the settings file's
// `site=`, or the same after "http://", with or without a closing "/".

#include <optional>
#include <string>
#include <string_view>

namespace plakaru::check {

// "http://HOST:PORT" (the host in lower case, the port always named, 80 when none was given) for
// the site the argument names; nothing when it names none: an empty host, a port that is not
// 1..65535 in digits, a path, or a scheme other than http.
[[nodiscard]] std::optional<std::string> SiteOrigin(std::string_view argument);

}  // namespace plakaru::check
