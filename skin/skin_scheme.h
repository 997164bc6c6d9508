#pragma once
// The skin scheme: the named colours and sizes a skin gives, from which the skin library
// builds its look. A skin holds every key below exactly once and nothing else; colours are
// "#rrggbb", sizes are whole pixels from 0 to 99. Values are checked this strictly because
// they are put into a style sheet: nothing else can reach it.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "skin/skin_format.h"

namespace plakaru::skin {

enum class ValueKind { Colour, Pixels };

struct SchemeKey {
    std::string_view name;
    ValueKind kind;
};

inline constexpr SchemeKey kSchemeKeys[] = {
    {"window", ValueKind::Colour},          // window backgrounds
    {"window.text", ValueKind::Colour},     // text on them
    {"frame", ValueKind::Colour},           // borders of group boxes, buttons, edits, framed controls
    {"accent", ValueKind::Colour},          // focus and hover borders, selections, group titles
    {"accent.text", ValueKind::Colour},     // text on the accent colour
    {"button.top", ValueKind::Colour},      // button and combo box face: top of the gradient
    {"button.bottom", ValueKind::Colour},   // ... and its bottom
    {"button.hover", ValueKind::Colour},    // face under the mouse
    {"button.pressed", ValueKind::Colour},  // face while pressed
    {"button.text", ValueKind::Colour},    {"edit", ValueKind::Colour},  // edit box background
    {"edit.text", ValueKind::Colour},      {"scroll.track", ValueKind::Colour},
    {"scroll.handle", ValueKind::Colour},  {"scroll.handle.hover", ValueKind::Colour},
    {"radius", ValueKind::Pixels},  // corner radius of frames, buttons and edits
};

// Key to value, for every key of kSchemeKeys.
using Scheme = std::map<std::string, std::string, std::less<>>;

// Nothing when a key is missing, repeated or unknown, or a value is not of its key's kind.
std::optional<Scheme> ReadScheme(const Entries& entries);

}  // namespace plakaru::skin
