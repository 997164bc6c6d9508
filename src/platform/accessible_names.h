#pragma once
// The names assistive technology gives the controls of a layout, where a row names none itself:
// an edit box is named by the label in front of it, a button, combo box or label by its own
// text read as one line, a group box by its title. Other kinds have no default name. And what a
// window's status line says to a screen reader when it changes.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access_keys.h"
#include "platform/layout.h"

namespace plakaru::platform {

// A caption as one line (UTF-8). Lines become words separated by a space; a caption whose lines
// are split into columns by "|" is read down each column in turn, the way it is written.
inline std::string CaptionAsOneLine(std::string_view caption) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= caption.size();) {
        const std::size_t end = caption.find('\n', start);
        std::string_view line =
            caption.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    const auto split = [](std::string_view line) {
        std::vector<std::string_view> cells;
        for (std::size_t start = 0;;) {
            const std::size_t bar = line.find('|', start);
            cells.push_back(
                line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
        return cells;
    };
    std::vector<std::string> words;
    const bool columns = lines.size() > 1 && caption.find('|') != std::string_view::npos;
    if (columns) {
        std::vector<std::vector<std::string_view>> cells;
        std::size_t width = 0;
        for (auto line : lines) {
            cells.push_back(split(line));
            width = std::max(width, cells.back().size());
        }
        for (std::size_t column = 0; column < width; ++column) {
            std::string word;
            for (const auto& row : cells) {
                if (column < row.size()) word += row[column];
            }
            words.push_back(std::move(word));
        }
    } else {
        for (auto line : lines) words.emplace_back(line);
    }
    std::string joined;
    for (const std::string& word : words) {
        if (word.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    return joined;
}

// A label's text as the name of the control it introduces: without the closing colon or arrow.
inline std::string LabelAsName(std::string_view label) {
    std::string name = CaptionAsOneLine(label);
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (std::string_view tail : {"：", ":", "↓", " "}) {
            if (name.size() >= tail.size() && name.ends_with(tail)) {
                name.resize(name.size() - tail.size());
                trimmed = true;
            }
        }
    }
    return name;
}

// The accessible name of `layout.controls[index]` (UTF-8).
inline std::string AccessibleName(const WindowLayout& layout, std::size_t index) {
    const ControlRow& row = layout.controls.at(index);
    if (!row.accessibleName.empty()) return std::string(row.accessibleName);
    switch (row.kind) {
        case ControlKind::EditBox:
            // The row just before it in the same group, when that is a label.
            for (std::size_t before = index; before-- > 0;) {
                const ControlRow& label = layout.controls[before];
                if (label.parent != row.parent) continue;
                return label.kind == ControlKind::Label ? LabelAsName(label.text) : std::string();
            }
            return {};
        case ControlKind::ComboBox:
            return row.items.empty() ? std::string() : CaptionAsOneLine(row.items.front());
        case ControlKind::Button:
        case ControlKind::Label:
        case ControlKind::GroupBox:
            return CaptionAsOneLine(row.text);
        default:
            return {};
    }
}

// What assistive technology says about the control at start (UTF-8): the row's description,
// and for a button whose access key its caption does not show, that key: "快捷键：Alt+G".
inline std::string AccessibleDescription(const ControlRow& row) {
    std::string description(row.accessibleDescription);
    if (row.kind != ControlKind::Button || row.accessKey == 0 || row.accessKeyShown) return description;
    if (!description.empty()) description += "，";
    return description + "快捷键：" + AccessKeyName(row.accessKey);
}

// What a window's status line speaks after one pass of the event loop, as one announcement: the
// last text each of its sources gave in that pass (the line's own new text, the new description
// of a picture box in its window), in the order they came, a text two sources gave only once. A
// screen reader stops speaking an announcement when the next one arrives, so texts that come
// together are spoken together (the read's outcome and what the picture now shows), and a text
// replaced within the pass is not spoken at all.
class PendingAnnouncement {
public:
    void Add(std::string_view source, std::string_view text) {
        std::erase_if(texts_, [&](const Piece& piece) { return piece.source == source; });
        if (!text.empty()) texts_.push_back({std::string(source), std::string(text)});
    }
    [[nodiscard]] bool Empty() const { return texts_.empty(); }
    // The announcement (UTF-8): the texts joined by a full stop, a pause to the listener. The
    // pending texts are cleared.
    std::string Take() {
        std::vector<std::string_view> said;
        std::string joined;
        for (const Piece& piece : texts_) {
            if (std::find(said.begin(), said.end(), piece.text) != said.end()) continue;
            said.push_back(piece.text);
            if (!joined.empty()) joined += "。";
            joined += piece.text;
        }
        texts_.clear();
        return joined;
    }

private:
    struct Piece {
        std::string source;
        std::string text;
    };
    std::vector<Piece> texts_;
};

}  // namespace plakaru::platform
