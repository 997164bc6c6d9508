// `LoadingWindow`: a borderless strip with the animated progress bar, shown during the
// synchronisation while `MainWindow` is still hidden.

#include "app/layouts.h"
#include "platform/context.h"

namespace plakaru::app {

using platform::ControlKind;

platform::WindowLayout LoadingWindowLayout() {
    return {
        .name = kLoadingWindow,
        .caption = "",
        .outer = {50, 50, 156, 18},
        .client = {0, 0, 156, 18},
        .frame = platform::Frame::None,
        .visible = true,
        .controls =
            {
                // The bar and its one-pixel border cover the window except its rightmost column.
                {.name = "图片框1",
                 .kind = ControlKind::PictureBox,
                 .geometry = {0, 0, 155, 18},
                 .border = platform::Border::Single,
                 .picture = kProgressResource,
                 .accessibleName = "正在同步数据"},
                {.name = "时钟1", .kind = ControlKind::Timer, .geometry = {271, 15, 0, 0}},
                // Lies outside the window, so it is never seen (nor reached by Tab).
                {.name = "按钮1", .kind = ControlKind::Button, .geometry = {-8, 88, 64, 24}, .tabStop = true},
            },
        // The window has no caption; a screen reader names it by this when it appears.
        .accessibleName = "正在启动",
    };
}

}  // namespace plakaru::app
