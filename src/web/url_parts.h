#pragma once
// Splits an absolute "http://" address into the pieces a request needs. Each operation takes
// the whole address and works on it by itself; nothing is parsed once and kept.
//
// The host part starts after "http://" (letter case ignored) or, without that scheme, at the
// first byte; it ends before the next "/" or at the end of the address. Its first ":" separates
// the host name from the port text. No user names, fragments, escapes or relative addresses.
//
// Port text conversion: the leading decimal digits of the port text are read as the number,
// so a fraction or anything else after them is dropped ("88.9" gives 88, "81x" gives 81). A port
// text that is empty or does not begin with a digit ("http://h:/p", "https://h/p") gives 0, which
// the client reads as the protocol's default port, 80. A number too large for an int gives
// INT_MAX, which no connection accepts.

#include <string_view>

#include "text/text.h"

namespace plakaru::web {

// The one rule for which addresses reach the web. An address names a scheme when it begins with
// a scheme name (ASCII letters, digits, "+", "-" and ".") followed by "://"; http and https, in
// any letter case, are the web's schemes.
// A web address names one of them and has something after the "://".
[[nodiscard]] bool IsWebAddress(std::string_view address);
// The one rule for which documents the hidden browsers' pages load, on every platform: web
// addresses; a link's own script ("javascript:", any letter case), which loads nothing and runs
// in the page; and in a frame, the empty document or the one the page wrote itself
// ("about:blank", "about:srcdoc", exactly). Nothing else: no file, no other scheme, no other
// "about:" document.
[[nodiscard]] bool MayLoadInPage(std::string_view address, bool inFrame);
// True when the address names a scheme that is not the web's ("file://", "ftp://", ...). An
// address that names no scheme at all ("host/p") does not.
[[nodiscard]] bool NamesAnotherScheme(std::string_view address);

// The host name in lower case; empty when the host part is empty or begins with ":".
[[nodiscard]] Text UrlHost(const Text& address);
// The port: 80 when the host part holds no ":", otherwise the port text's number.
[[nodiscard]] int UrlPort(const Text& address);
// The path with its query, from the "/" that ends the host part; "/" when there is none.
[[nodiscard]] Text UrlPath(const Text& address);

}  // namespace plakaru::web
