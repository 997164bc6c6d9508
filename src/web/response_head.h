#pragma once
// What a response's raw header block (the status line, then header lines, each ending in "\r\n")
// says about the response: its status, the body length it announces, and whether it sends the
// client on to another address. The request routine and every Internet client read a block by
// these rules only, so the platforms agree on every response.

#include <cstdint>
#include <optional>
#include <string_view>

namespace plakaru::web {

// The announced length of a body that must not be read: one of more than 18 significant digits
// (past any size limit), or a Content-Length that is no length at all.
inline constexpr std::uint64_t kUnreadableLength = UINT64_MAX;

// The three digits after the status line's first blank; 0 when there are none.
[[nodiscard]] int ResponseStatus(std::string_view headerBlock);

// The body length the response announces, or none when its body is framed otherwise: no
// Content-Length, any Transfer-Encoding (the client removes that framing itself), or a status
// that carries no body (1xx, 204, 304).
//
// A Content-Length value is decimal digits with blanks around them; leading zeros do not count.
// A list of equal values ("10, 10"), also spread over several Content-Length lines, announces
// that value. Anything else (a sign, other characters, values that differ, an empty value)
// announces no usable length, and neither do more than 18 significant digits: both give
// kUnreadableLength.
[[nodiscard]] std::optional<std::uint64_t> AnnouncedLength(std::string_view headerBlock);

// True when the response sends the client on: any 3xx status with a Location line whose value
// is not blank. The client follows such a response; any other response is the final one.
[[nodiscard]] bool IsRedirect(std::string_view headerBlock);

}  // namespace plakaru::web
