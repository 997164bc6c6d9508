#include "backends/qt/page_driver.h"

#include <QJsonObject>

#include "backends/qt/page_script.h"
#include "text/system_texts.h"

namespace plakaru::platform::qt {

QtPageDriver::QtPageDriver(BrowserRegistry& browsers, EventLoop& events,
                           std::chrono::milliseconds answerLimit, UnansweredHandler onUnanswered)
    : browsers_(browsers),
      events_(events),
      answerLimit_(answerLimit),
      onUnanswered_(std::move(onUnanswered)),
      script_(ReadDriverScript()) {}

AttachResult QtPageDriver::Attach(NativeHandle browser) {
    attached_ = qobject_cast<QWebEngineView*>(browsers_.Find(browser));
    if (attached_.isNull()) return {false, Text(texts::kBrowserHandleInvalid)};
    // The script rebuilds the document list from the document the browser shows now.
    const QVariant documents = Call({{QStringLiteral("operation"), QStringLiteral("attach")}}, true);
    if (documents.toInt() > 0) return {true, {}};
    attached_ = nullptr;  // no current document: the calls that follow act on nothing
    return {false, Text(texts::kPageDocumentUnavailable)};
}

bool QtPageDriver::SetInputValue(const Text& locator, const Text& value) {
    QJsonObject call = LocatorCall("setInputValue", locator);
    call.insert(QStringLiteral("text"), ToUnicode(value));
    return Call(call).toBool();
}

bool QtPageDriver::ClickImage(const Text& locator) {
    return Call(LocatorCall("clickImage", locator)).toBool();
}

Text QtPageDriver::GetImageSrc(const Text& locator) {
    const QVariant src = Call(LocatorCall("getImageSrc", locator));
    return src.typeId() == QMetaType::QString ? ToText(src.toString()) : Text();
}

QVariant QtPageDriver::Call(const QJsonObject& call, bool evenIfOwed) {
    QWebEngineView* view = attached_.data();
    if (view == nullptr || script_.isEmpty()) return {};
    if (!evenIfOwed && owed_.Blocks(*view->page())) return {};
    QVariant answer =
        RunIsolatedScript(*view->page(), DriverCallScript(script_, call), answerLimit_, events_, owed_);
    // The view may have gone while the call waited.
    if (onUnanswered_ && attached_ && owed_.Blocks(*attached_->page())) onUnanswered_(*attached_);
    return answer;
}

}  // namespace plakaru::platform::qt
