#include "web/response_head.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace plakaru::web {
namespace {

// The status decides whether a length counts at all; the framing decides it the same way for
// every client, whatever else the block holds.
TEST(ResponseHead, TheAnnouncedLengthHoldsOnlyForABodyFramedByIt) {
    const struct {
        const char* block;
        std::optional<std::uint64_t> length;
    } rows[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n", 7},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 7\r\n\r\n", std::nullopt},
        {"HTTP/1.1 200 OK\r\nContent-Length: 7\r\ntransfer-encoding: gzip, chunked\r\n\r\n", std::nullopt},
        {"HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", std::nullopt},
        {"HTTP/1.1 304 Not Modified\r\nContent-Length: 7\r\n\r\n", std::nullopt},
        {"HTTP/1.1 101 Switching\r\nContent-Length: 7\r\n\r\n", std::nullopt},
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", std::nullopt},
        {"HTTP/1.1 200 OK\r\nX-Content-Length: 7\r\n\r\n", std::nullopt},
        {"HTTP/1.1 200 OK\r\nContent-Length: 7 7\r\n\r\n", kUnreadableLength},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.block);
        EXPECT_EQ(AnnouncedLength(row.block), row.length);
    }
}

// A followed redirect is any 3xx with a Location that is not blank, as libcurl decides; every
// other response is the final one, its length checked.
TEST(ResponseHead, ARedirectIsAny3xxWithALocationThatIsNotBlank) {
    const struct {
        std::string block;
        bool redirect;
    } rows[] = {
        {"HTTP/1.1 302 Found\r\nLocation: /new\r\n\r\n", true},
        {"HTTP/1.1 300 Multiple Choices\r\nLocation: /new\r\n\r\n", true},
        {"HTTP/1.1 304 Not Modified\r\nlocation:/new\r\n\r\n", true},
        {"HTTP/1.1 305 Use Proxy\r\nLocation: http://x/\r\n\r\n", true},
        {"HTTP/1.1 306 Unused\r\nLocation: /new\r\n\r\n", true},
        {"HTTP/1.0 399 Odd\r\nX: y\r\nLocation: \t/n \r\n\r\n", true},
        {"HTTP/1.1 302 Found\r\nLocation:\r\n\r\n", false},
        {"HTTP/1.1 302 Found\r\nLocation:  \t \r\n\r\n", false},
        {"HTTP/1.1 302 Found\r\nLocation:\r\nLocation: /second\r\n\r\n", true},
        {"HTTP/1.1 302 Found\r\nContent-Location: /new\r\n\r\n", false},
        {"HTTP/1.1 200 OK\r\nLocation: /new\r\n\r\n", false},
        {"HTTP/1.1 400 Bad Request\r\nLocation: /new\r\n\r\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.block);
        EXPECT_EQ(IsRedirect(row.block), row.redirect);
    }
}

}  // namespace
}  // namespace plakaru::web
