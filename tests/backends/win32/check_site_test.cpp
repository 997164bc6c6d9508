// The site argument of plakaru-check: the settings file's HOST[:PORT] and the same after
// "http://" name one origin; everything else names none, and the check stops with its usage.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "site_argument.h"

namespace plakaru::check {
namespace {

struct SiteRow {
    const char* argument;
    std::optional<std::string> origin;
};

const SiteRow kRows[] = {
    {"127.0.0.1:18080", "http://127.0.0.1:18080"},
    {"http://127.0.0.1:18080", "http://127.0.0.1:18080"},
    {"http://127.0.0.1:18080/", "http://127.0.0.1:18080"},
    {"HTTP://Gen.Example.org:8080", "http://gen.example.org:8080"},
    {"gen.example.org", "http://gen.example.org:80"},
    {"http://gen.example.org/", "http://gen.example.org:80"},
    {"gen.example.org:65535", "http://gen.example.org:65535"},
    {"", std::nullopt},
    {"http://", std::nullopt},
    {":18080", std::nullopt},
    {"http://:18080", std::nullopt},
    {"127.0.0.1:", std::nullopt},
    {"127.0.0.1:0", std::nullopt},
    {"127.0.0.1:65536", std::nullopt},
    {"127.0.0.1:181x", std::nullopt},
    {"127.0.0.1:+80", std::nullopt},
    {"127.0.0.1:18080/t/white-card.html", std::nullopt},
    {"http://127.0.0.1:18080/t/", std::nullopt},
    {"https://127.0.0.1:18080", std::nullopt},
    {"ftp://127.0.0.1:18080", std::nullopt},
    {"user@127.0.0.1:18080", std::nullopt},
    {"127.0.0.1:18080 ", std::nullopt},
};

TEST(CheckSiteArgument, TheSettingsFormAndTheHttpAddressNameOneOriginAndNothingElseDoes) {
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.argument);
        EXPECT_EQ(SiteOrigin(row.argument), row.origin);
    }
}

}  // namespace
}  // namespace plakaru::check
