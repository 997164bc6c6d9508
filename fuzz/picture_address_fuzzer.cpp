// The picture service's address parser on any path a client sends after "/pictures".

#include <string>

#include "fuzz_support.h"
#include "serve/picture_address.h"

using namespace plakaru;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path = fuzz::AsView(data, size);
    const auto parsed = serve::ParsePicturePath(path);
    if (const auto* fault = std::get_if<serve::RequestFault>(&parsed)) {
        FUZZ_CHECK(fault->status == 400 || fault->status == 404 || fault->status == 422);
        FUZZ_CHECK(!fault->reason.empty());
        return 0;
    }
    const serve::PictureRequest& request = std::get<serve::PictureRequest>(parsed);
    FUZZ_CHECK(request.templateId >= 1);
    // Every line passes the line checks: UTF-8, no control character, within the field's length.
    for (const std::string& line : request.lines) FUZZ_CHECK(!serve::CheckLine(line));
    // The request's own address asks for the same request, in unreserved characters and escapes.
    const std::string address = serve::PicturePath(request);
    FUZZ_CHECK(address.starts_with(serve::kPicturesPrefix));
    FUZZ_CHECK(
        address.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%/") ==
        std::string::npos);
    const auto again =
        serve::ParsePicturePath(std::string_view(address).substr(serve::kPicturesPrefix.size()));
    FUZZ_CHECK(std::holds_alternative<serve::PictureRequest>(again));
    FUZZ_CHECK(std::get<serve::PictureRequest>(again) == request);
    return 0;
}
