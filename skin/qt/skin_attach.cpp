// The skin library's export: parses the skin data and gives the whole program its look.

#include <QApplication>

#include "skin/qt/layout_colour_keeper.h"
#include "skin/skin_api.h"
#include "skin/skin_format.h"
#include "skin/skin_scheme.h"
#include "skin/qt/style_sheet.h"

namespace {

using namespace plakaru::skin;

QApplication* Application() {
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Runs when the library is unloaded (or at exit): the polish watcher's code lives here.
__attribute__((destructor)) void StopWatchingOnUnload() {
    if (QApplication* app = Application()) StopKeepingLayoutColours(*app);
}

}  // namespace

// The data is checked completely before anything changes, so bad data leaves the program's
// look as it was. The text and the three integers are accepted and unused.
extern "C" __attribute__((visibility("default"))) int SkinH_AttachRes(const unsigned char* data, int length,
                                                                      const char* /*text*/, int, int, int) {
    QApplication* app = Application();
    if (app == nullptr) return kNoApplication;
    if (data == nullptr || length <= 0) return kBadData;
    const Decoded decoded = Decode({reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)});
    if (decoded.error != FormatError::None) return kBadData;
    const auto scheme = ReadScheme(decoded.entries);
    if (!scheme) return kBadScheme;

    KeepLayoutColoursEverywhere(*app);  // before the sheet reaches any widget
    QApplication::setPalette(PaletteFor(*scheme, QApplication::palette()));
    app->setStyleSheet(StyleSheetFor(*scheme));
    return kAttached;
}
