#pragma once
// The header block one request sends: the caller's extra header lines, then the routine's own
// default lines for whatever the block does not name yet, then the form lines of a POST with data.

#include "text/text.h"

namespace plakaru::web {

struct HeaderBlockInput {
    Text extraHeaders;  // caller's lines, each ending in "\r\n" (appended to without a separator)
    Text address;       // the address exactly as the caller gave it, for the Referer line
    bool post = false;
    Text postData;  // counted only for a POST
};

// Appends, in order, the default Accept line, the Referer line and the default Accept-Language
// line, each only when the block does not already contain its "Name: " anywhere (a plain
// substring search with ASCII letter case ignored, so "X-Referer: y" counts). A POST with
// non-empty data then gains the form type line and its Content-Length line.
[[nodiscard]] Text BuildHeaderBlock(const HeaderBlockInput& input);

}  // namespace plakaru::web
