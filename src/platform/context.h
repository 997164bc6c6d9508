#pragma once
// Everything a handler reaches: the platform services, the compiled-in settings and what the
// picture handlers keep between calls. The composition root builds one; tests build their own
// from fakes.

#include <array>
#include <string_view>

#include "platform/event_loop.h"
#include "platform/file_dialogs.h"
#include "platform/files.h"
#include "platform/form.h"
#include "platform/internet_client.h"
#include "platform/message_boxes.h"
#include "platform/module_loader.h"
#include "platform/page_driver.h"
#include "text/text.h"

namespace plakaru {

inline constexpr std::string_view kMainWindow = "MainWindow";
inline constexpr std::string_view kLoadingWindow = "LoadingWindow";

struct Settings {
    Text siteHost;       // host of the program's own web site, optionally with ":port"
    Text generatorHome;  // address the hidden browser opens at creation
};

// The embedded skin: the skin library image and the skin data it is attached with.
struct SkinResources {
    Bytes libraryImage;
    Bytes skinData;
};

// What the main window's picture handlers know between calls. Makes and reads let events
// through, so 保存 can be pressed while one is under way: it then waits for the picture they
// bring.
struct PictureWork {
    int underWay = 0;          // makes and reads of the main picture running now, nested ones counted
    int makesWaiting = 0;      // makes between pressing the page's button and their own read
    bool saveWaiting = false;  // 保存 was pressed meanwhile: it runs once none is under way
    Text readFailure;          // the status line after the last read when it brought no picture
    // The lines the last make wrote into the chosen template's page, which its pictures show
    // from then on; empty until a make, and again once another template is chosen.
    std::array<Text, 4> pageLines{};
};

struct Context {
    platform::Form& form;
    platform::EventLoop& events;
    platform::MessageBoxes& messages;
    platform::InternetClient& internet;
    platform::PageDriver& pageDriver;
    platform::ModuleLoader& moduleLoader;
    platform::Files& files;
    platform::Clock& clock;
    Settings settings;
    SkinResources skin;
    platform::FileDialogs& fileDialogs;
    // Built with the context, and kept by it: the composition root's one context holds the
    // main window's.
    PictureWork pictureWork{};
};

}  // namespace plakaru
