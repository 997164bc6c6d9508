// Which handler runs for which control event. Only bound handlers enter a table; every other
// event is left to the platform's default behaviour.

#include "app/layouts.h"

namespace plakaru::app {

using platform::EventKind;

namespace {

void Bind(platform::EventTable& table, std::string_view control, EventKind event,
          const platform::Handler& handler) {
    if (handler) table.push_back({control, event, handler});
}

}  // namespace

platform::EventTable MainWindowEvents(const MainWindowHandlers& h) {
    platform::EventTable table;
    Bind(table, "", EventKind::Created, h.created);
    Bind(table, "按钮1", EventKind::Clicked, h.generatePicture);
    Bind(table, "按钮2", EventKind::Clicked, h.loadCatalogue);
    Bind(table, "按钮3", EventKind::Clicked, h.savePicture);
    Bind(table, "按钮4", EventKind::Clicked, h.checkVersion);
    Bind(table, "按钮5", EventKind::Clicked, h.readPreview);
    Bind(table, kTimer, EventKind::Tick, h.previewTimerTick);
    Bind(table, "超文本浏览框1", EventKind::PageLoaded, h.onPageLoaded);
    Bind(table, "组合框1", EventKind::SelectionChanged, h.chooseTemplate);
    Bind(table, "组合框1", EventKind::SelectionChangedByKeyboard, h.chooseTemplateByKeyboard);
    Bind(table, "图片框1", EventKind::SaveAsChosen, h.savePictureAs);
    Bind(table, "图片框1", EventKind::AllTemplatesChosen, h.showAllTemplates);
    Bind(table, kAllTemplatesButton, EventKind::Clicked, h.showAllTemplates);
    Bind(table, "", EventKind::Destroyed, h.destroyed);
    return table;
}

platform::EventTable LoadingWindowEvents(const LoadingWindowHandlers& h) {
    platform::EventTable table;
    Bind(table, "", EventKind::Created, h.created);
    Bind(table, kTimer, EventKind::Tick, h.timer);
    Bind(table, "", EventKind::Destroyed, h.destroyed);
    return table;
}

platform::EventTable GalleryWindowEvents(const GalleryWindowHandlers& h) {
    platform::EventTable table;
    Bind(table, kGalleryGrid, EventKind::ItemActivated, h.chosen);
    Bind(table, kGalleryCancel, EventKind::Clicked, h.cancel);
    Bind(table, "", EventKind::Destroyed, h.destroyed);
    return table;
}

}  // namespace plakaru::app
