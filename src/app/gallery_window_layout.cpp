// `GalleryWindow`: the four lines made on every template at once. Thumbnails fill the window,
// with the progress line, a hint and the cancel button under them.

#include "app/layouts.h"

namespace plakaru::app {

using platform::ControlKind;

platform::WindowLayout GalleryWindowLayout() {
    return {
        .name = kGalleryWindow,
        .caption = "所有模板",
        .outer = {80, 80, 806, 625},
        .client = {0, 0, 800, 600},
        .icon = kIconResource,
        .controls =
            {
                // A quarter of the main picture box's size: five columns across the window.
                {.name = kGalleryGrid,
                 .kind = ControlKind::ThumbnailGrid,
                 .geometry = {0, 0, 800, 548},
                 .tabStop = true,
                 .thumbnail = {124, 140},
                 .accessibleName = "所有模板的图片"},
                {.name = kGalleryProgress,
                 .kind = ControlKind::Label,
                 .geometry = {8, 556, 560, 18},
                 .font = platform::Font{14, 700},
                 .announced = true},
                {.name = "标签_提示",
                 .kind = ControlKind::Label,
                 .geometry = {8, 578, 560, 18},
                 .text = "双击一张图片（或选中后按回车），主窗口即换用它的模板并显示这张图片。"},
                {.name = kGalleryCancel,
                 .kind = ControlKind::Button,
                 .geometry = {696, 558, 96, 34},
                 .text = "取消",
                 .tabStop = true,
                 .accessKey = 'C'},  // 取消, later 关闭: both "(C)"
            },
        .closeOnEscape = true,
    };
}

}  // namespace plakaru::app
