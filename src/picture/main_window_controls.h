#pragma once
// The controls of MainWindow that picture generation works with, by layout name. The
// catalogue list and the template combo belong to the catalogue (catalogue/catalogue.h).

#include <array>

#include "platform/context.h"
#include "platform/form.h"

namespace plakaru::picture {

using platform::ControlRef;

inline constexpr ControlRef kPictureBox{kMainWindow, "图片框1"};
inline constexpr ControlRef kBusyAnimation{kMainWindow, "图片框2"};
inline constexpr ControlRef kStatusLine{kMainWindow, "标签15"};
inline constexpr ControlRef kBrowser{kMainWindow, "超文本浏览框1"};
inline constexpr ControlRef kChosenAddress{kMainWindow, "编辑框_地址"};
inline constexpr ControlRef kPollingTimer{kMainWindow, "时钟1"};

// The four lines of the picture's text, in the order they go to the page fields text1..text4.
inline constexpr std::array<ControlRef, 4> kTextLines{{
    {kMainWindow, "编辑框1"},
    {kMainWindow, "编辑框2"},
    {kMainWindow, "编辑框3"},
    {kMainWindow, "编辑框4"},
}};

}  // namespace plakaru::picture
