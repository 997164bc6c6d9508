#pragma once
// What a request asks for, read from its method, its address and its body alone, with the
// refusals that need nothing more: the same on the loop and on the HTTP server's threads.

#include <variant>

#include "platform/http_server.h"
#include "serve/picture_address.h"

namespace plakaru::serve {

enum class Page { Templates, Health, Metrics };
enum class PictureKind { Get, Head, Post };

struct PictureAsk {
    PictureKind kind = PictureKind::Get;
    PictureRequest request;
};

using Route = std::variant<RequestFault, Page, PictureAsk>;

// A target past kMaxTargetBytes is 414, a body past the server's limit 413, an unknown address
// 404, a method an address does not take 405, a posted body that is no picture request 400 or
// 422, and a picture address is parsed as ParsePicturePath says.
[[nodiscard]] Route RouteOf(const platform::HttpRequest& request);

}  // namespace plakaru::serve
