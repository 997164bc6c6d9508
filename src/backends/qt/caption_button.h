#pragma once
// A push button whose caption lines sit at the font's pixel height plus a little leading, as
// classic button captions are drawn: a caption of several lines fits a button made for it even
// with the tall line spacing of today's CJK faces.

#include <QPushButton>

namespace plakaru::platform::qt {

class CaptionButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace plakaru::platform::qt
