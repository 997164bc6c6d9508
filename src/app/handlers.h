#pragma once
// The handlers of the user's actions and of the synchronisation, written in the other layers
// (catalogue, picture). The composition root binds them; an empty handler does nothing.

#include "platform/layout.h"

namespace plakaru::app {

using platform::Handler;

struct Handlers {
    Handler loadCatalogue;             // LoadCatalogue
    Handler checkVersion;              // CheckVersion, at start-up
    Handler recheckVersion;            // RecheckVersion, 按钮4
    Handler generatePicture;           // GeneratePicture
    Handler readPreview;               // ReadPreview
    Handler previewTimerTick;          // PreviewTimerTick
    Handler onPageLoaded;              // OnPageLoaded
    Handler chooseTemplate;            // ChooseTemplate
    Handler chooseTemplateByKeyboard;  // ChooseTemplateByKeyboard
    Handler savePicture;               // SavePicture
    Handler savePictureAs;             // SavePictureAs
    Handler showAllTemplates;          // every template at once; none where the platform cannot
};

// Runs the handler when one is bound.
inline void Call(const Handler& handler) {
    if (handler) handler();
}

}  // namespace plakaru::app
