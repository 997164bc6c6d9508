#pragma once
// GBK texts at a control's boundary. A control shows UTF-16; the GBK bytes it was given are kept
// beside it, and a read gives those bytes back unchanged for as long as the control still shows
// what they were turned into. So texts round-trip byte for byte, even bytes that are not valid
// GBK; a text the user changed is read as the GBK form of what is shown now.

#include <string>

#include "backends/win32/wide_text.h"
#include "text/text.h"

namespace plakaru::platform::win32 {

class KeptText {
public:
    // Remembers the text and gives what the control is to show for it.
    const std::wstring& Keep(const Text& gbk) {
        gbk_ = gbk.str();
        shown_ = GbkToWide(gbk_);
        return shown_;
    }
    // The text of a control that shows `shown` now.
    [[nodiscard]] Text Recall(const std::wstring& shown) const {
        return shown == shown_ ? Text(gbk_) : Text(WideToGbk(shown));
    }

private:
    std::string gbk_;
    std::wstring shown_;
};

}  // namespace plakaru::platform::win32
