#pragma once
// The two small text routines shared by the catalogue load and the version check. Both search
// by GBK character: a marker is found only where a character of the source starts, never in the
// middle of a double-byte character whose trail byte and the next character's bytes happen to
// spell it.

#include "text/text.h"

namespace plakaru::catalogue {

// The part of `source` before the first occurrence of `marker` (case-sensitive).
// Empty when the marker does not occur, and when the source begins with it.
Text TextBefore(const Text& source, const Text& marker);

// The text between the first occurrence of `left` and the first occurrence of `right` after
// it. Both searches ignore ASCII letter case. Empty when either marker is not found.
Text TextBetween(const Text& source, const Text& left, const Text& right);

}  // namespace plakaru::catalogue
