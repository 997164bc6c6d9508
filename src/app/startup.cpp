#include "app/startup.h"

#include "app/layouts.h"
#include "text/system_texts.h"

namespace plakaru::app {

namespace {

constexpr int kLoadingDelayMs = 2000;
constexpr int kPreviewPollMs = 500;

// The skin library's entry point: skin data, its length, a skin name (none) and three options.
// On 32-bit Windows the export removes its own arguments from the stack (stdcall).
#if defined(_WIN32) && !defined(_WIN64)
using AttachResFunction = int(__stdcall*)(const unsigned char*, int, const char*, int, int, int);
#else
using AttachResFunction = int (*)(const unsigned char*, int, const char*, int, int, int);
#endif

}  // namespace

// Needs the library loaded by RunProgram beforehand. When the export is not found the program
// simply carries on without a skin.
void AttachSkin(Context& ctx) {
    const std::uintptr_t address = ctx.moduleLoader.GetExport("SkinH_AttachRes");
    if (address == 0) return;
    const auto attach = reinterpret_cast<AttachResFunction>(address);  // NOLINT(performance-no-int-to-ptr)
    const Bytes& skin = ctx.skin.skinData;
    attach(reinterpret_cast<const unsigned char*>(skin.data()), static_cast<int>(skin.size()), nullptr, 0, 0,
           0);
}

// The timer event keeps its own copy of the handlers, while ctx is captured by reference and must
// outlive the event loop.
void OnMainWindowCreated(Context& ctx, const Handlers& handlers) {
    AttachSkin(ctx);
    ctx.form.CreateWindow(LoadingWindowLayout(),
                          LoadingWindowEvents({
                              .created = [&ctx] { OnLoadingWindowCreated(ctx); },
                              .timer = [&ctx, handlers] { OnLoadingTimer(ctx, handlers); },
                              .destroyed = [&ctx] { OnLoadingWindowDestroyed(ctx); },
                          }));
    ctx.form.SetTimerPeriod({kMainWindow, kTimer}, kPreviewPollMs);
}

void OnLoadingWindowCreated(Context& ctx) {
    ctx.messages.Show(Text(texts::kLoadingStarted), Text(texts::kLoadingMessageTitle));
    ctx.form.SetTimerPeriod({kLoadingWindow, kTimer}, kLoadingDelayMs);
}

void OnLoadingTimer(Context& ctx, const Handlers& handlers) {
    // Stopped first: the steps below let events through, and the hand-off must run once.
    ctx.form.SetTimerPeriod({kLoadingWindow, kTimer}, 0);
    Call(handlers.loadCatalogue);
    ctx.messages.Show(Text(texts::kLoadingDone), Text(texts::kLoadingMessageTitle));
    // Must come before the loading window is destroyed: OnLoadingWindowDestroyed would otherwise
    // find the main window hidden and destroy it, ending the program at the moment of hand-off.
    ctx.form.SetVisible({kMainWindow, {}}, true);
    ctx.form.DestroyWindow(kLoadingWindow);
    // This handler's own window is gone from here on.
    Call(handlers.checkVersion);
}

void OnLoadingWindowDestroyed(Context& ctx) {
    // Destroying the main window raises its destroyed event, which quits the loop with status 0.
    if (!ctx.form.IsVisible({kMainWindow, {}})) ctx.form.DestroyWindow(kMainWindow);
}

int RunProgram(Context& ctx, const Handlers& handlers) {
    ctx.moduleLoader.Load(ctx.skin.libraryImage);  // the result is not examined
    ctx.form.CreateWindow(MainWindowLayout(),
                          MainWindowEvents({
                              .created = [&ctx, handlers] { OnMainWindowCreated(ctx, handlers); },
                              .generatePicture = handlers.generatePicture,
                              .loadCatalogue = handlers.loadCatalogue,
                              .savePicture = handlers.savePicture,
                              .checkVersion = handlers.recheckVersion,
                              .readPreview = handlers.readPreview,
                              .previewTimerTick = handlers.previewTimerTick,
                              .onPageLoaded = handlers.onPageLoaded,
                              .chooseTemplate = handlers.chooseTemplate,
                              .chooseTemplateByKeyboard = handlers.chooseTemplateByKeyboard,
                              .savePictureAs = handlers.savePictureAs,
                              .showAllTemplates = handlers.showAllTemplates,
                              .destroyed = [&ctx] { ctx.events.Quit(0); },
                          }));
    const int status = ctx.events.Run();
    ctx.moduleLoader.Unload();
    return status;
}

}  // namespace plakaru::app
