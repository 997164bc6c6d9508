#pragma once
// The two windows as data: one row per control, and the event tables that bind control
// events to handlers. The backend builds the real controls from these rows.

#include <string_view>

#include "platform/layout.h"

namespace plakaru::app {

// Control names that the start-up code addresses. `图片框1`, `时钟1` and `按钮1` exist in both
// windows; each name is resolved within its own window.
inline constexpr std::string_view kTimer = "时钟1";
// The button beside 保存 that opens every template at once, as the picture box's menu does.
inline constexpr std::string_view kAllTemplatesButton = "按钮_所有模板";

// The version this program is, as the main window shows it (标签_当前版本) and as the site's
// version record is compared with it, by the program and by plakaru-make alike. A protocol
// value: the project's own version moves on without it.
inline constexpr std::string_view kProgramVersion = "1.0";

// Embedded artwork, by resource name.
inline constexpr std::string_view kIconResource = "icon.png";
inline constexpr std::string_view kSamplePhotoResource = "sample_photo.jpg";
inline constexpr std::string_view kBusyResource = "busy.gif";
inline constexpr std::string_view kProgressResource = "progress.gif";

// `GalleryWindow`: the thumbnail grid, its progress line and its cancel (later close) button.
inline constexpr std::string_view kGalleryWindow = "GalleryWindow";
inline constexpr std::string_view kGalleryGrid = "缩略图框1";
inline constexpr std::string_view kGalleryProgress = "标签_进度";
inline constexpr std::string_view kGalleryCancel = "按钮_取消";

platform::WindowLayout MainWindowLayout();
platform::WindowLayout LoadingWindowLayout();
platform::WindowLayout GalleryWindowLayout();

// Every handler of `MainWindow`'s event table. Empty handlers leave the event to the platform.
struct MainWindowHandlers {
    platform::Handler created;                   // OnMainWindowCreated
    platform::Handler generatePicture;           // 按钮1
    platform::Handler loadCatalogue;             // 按钮2
    platform::Handler savePicture;               // 按钮3
    platform::Handler checkVersion;              // 按钮4
    platform::Handler readPreview;               // 按钮5
    platform::Handler previewTimerTick;          // 时钟1
    platform::Handler onPageLoaded;              // 超文本浏览框1
    platform::Handler chooseTemplate;            // 组合框1, chosen with the mouse
    platform::Handler chooseTemplateByKeyboard;  // 组合框1, changed with the keyboard
    platform::Handler savePictureAs;             // 图片框1, its menu's "另存为…"
    platform::Handler showAllTemplates;  // 图片框1, its menu's "所有模板…", and 按钮_所有模板
    platform::Handler destroyed;         // the window is gone: the program ends
};

struct LoadingWindowHandlers {
    platform::Handler created;    // OnLoadingWindowCreated
    platform::Handler timer;      // OnLoadingTimer
    platform::Handler destroyed;  // closed before the hand-off: the program ends
};

struct GalleryWindowHandlers {
    platform::Handler chosen;     // a thumbnail double-clicked, or Enter on it
    platform::Handler cancel;     // 按钮_取消: stops the making, or closes the window once done
    platform::Handler destroyed;  // closed: whatever is still being made stops
};

platform::EventTable MainWindowEvents(const MainWindowHandlers& handlers);
platform::EventTable LoadingWindowEvents(const LoadingWindowHandlers& handlers);
platform::EventTable GalleryWindowEvents(const GalleryWindowHandlers& handlers);

}  // namespace plakaru::app
