#pragma once
// Access keys of buttons, the one rule both backends follow: where a caption shows its key, it
// shows it as "(X)" after the caption's words (before a closing "…"), the platforms' mnemonic
// mark "&" in front of the letter; a key that works unseen is named "Alt+X".

#include <string>
#include <string_view>

namespace plakaru::platform {

namespace access_keys_detail {

template <typename Char>
std::basic_string<Char> Mark(char key) {
    return {Char('('), Char('&'), Char(key), Char(')')};
}

// Where the mark goes: before a closing ellipsis ("…" or "..."), else at the end.
template <typename Char>
std::size_t MarkPlace(std::basic_string_view<Char> caption) {
    constexpr Char kEllipsis = Char(sizeof(Char) > 1 ? 0x2026 : 0);
    if (sizeof(Char) > 1 && !caption.empty() && caption.back() == kEllipsis) return caption.size() - 1;
    const std::basic_string<Char> dots(3, Char('.'));
    if (caption.size() >= 3 && caption.substr(caption.size() - 3) == dots) return caption.size() - 3;
    return caption.size();
}

}  // namespace access_keys_detail

// A caption (as the platform shows it, its own "&" already doubled) with its access key shown.
// UTF-16 captions (Qt's, the Windows API's). No key: the caption as it is.
template <typename Char>
std::basic_string<Char> AccessKeyCaption(std::basic_string_view<Char> caption, char key) {
    std::basic_string<Char> shown(caption);
    if (key != 0) shown.insert(access_keys_detail::MarkPlace(caption), access_keys_detail::Mark<Char>(key));
    return shown;
}

// The caption without the mark AccessKeyCaption put in; a caption without it is given back as
// it is.
template <typename Char>
std::basic_string<Char> WithoutAccessKey(std::basic_string_view<Char> shown, char key) {
    std::basic_string<Char> caption(shown);
    if (key == 0) return caption;
    const std::basic_string<Char> mark = access_keys_detail::Mark<Char>(key);
    const std::size_t at = caption.rfind(mark);
    if (at != std::basic_string<Char>::npos) caption.erase(at, mark.size());
    return caption;
}

// How a key that presses a control is named to the user: "Alt+G".
inline std::string AccessKeyName(char key) {
    return std::string("Alt+") + key;
}

}  // namespace plakaru::platform
