#include "backends/qt/linked_web_engine.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <chrono>

#include "backends/qt/sealed_browser.h"

namespace plakaru::platform::qt {

namespace {

int Prepared() {
    PrepareSoftwareCompositing();
    return 0;
}

}  // namespace

void PrepareSoftwareCompositing() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

LinkedWebEngine::LinkedWebEngine(BrowserRegistry& browsers, EventLoop& events)
    : prepared_(Prepared()), driver_(browsers, events, std::chrono::seconds(5), EndUnansweringRenderer) {}

MadeBrowser LinkedWebEngine::MakeBrowser(QWidget* parent) {
    auto* browser = new SealedBrowser(parent);
    cookies_.Watch(browser->Profile());
    return {browser, browser};
}

}  // namespace plakaru::platform::qt
