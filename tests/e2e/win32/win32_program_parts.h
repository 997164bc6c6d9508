#pragma once
// The program's parts on Windows for tests of its start-up: the real form, message loop and
// message boxes, with the network, the page and the rest faked.

#include "app/handlers.h"
#include "fakes/fake_platform.h"
#include "platform/context.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_form.h"
#include "backends/win32/win32_message_boxes.h"

namespace plakaru::testing {

struct Win32ProgramParts {
    fakes::FakePlatform fakes;
    platform::win32::Win32EventLoop events;
    platform::win32::Win32MessageBoxes messages{events};
    platform::win32::Win32Form form{Text("about:blank")};
    Context ctx{form,        events,      messages,       fakes.web,  fakes.pageDriver, fakes.moduleLoader,
                fakes.files, fakes.clock, fakes.settings, fakes.skin, fakes.fileDialogs};
    app::Handlers handlers;
};

}  // namespace plakaru::testing
