#pragma once
// Everything a handler reaches: the platform services and the compiled-in settings. The
// composition root builds one; tests build their own from fakes.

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
};

}  // namespace plakaru
