#include "serve/site_state.h"

#include "app/layouts.h"
#include "catalogue/version_check.h"
#include "platform/gbk_codec.h"
#include "web/http_fetch.h"

namespace plakaru::serve {

SiteWatch::SiteWatch(platform::InternetClient& internet, platform::EventLoop& events,
                     platform::Timers& timers, Settings settings, std::chrono::milliseconds interval,
                     Listener listener)
    : internet_(internet),
      events_(events),
      timers_(timers),
      settings_(std::move(settings)),
      interval_(interval),
      listener_(std::move(listener)) {}

void SiteWatch::ReadNow() {
    next_.reset();
    // A read that lets events run may hear its own timer or the next read asked for: one at a time.
    if (reading_) return;
    reading_ = true;
    Read();
    reading_ = false;
    next_ = timers_.Start(interval_, [this] { ReadNow(); });
}

void SiteWatch::Read() {
    using platform::GbkToUtf8;
    const Text versionAddress = catalogue::VersionRecordAddress(settings_);
    const catalogue::VersionAnswer answer = catalogue::FetchVersionRecord(internet_, events_, versionAddress);
    if (!answer.page) {
        state_.problem =
            "cannot read the version record at " + GbkToUtf8(versionAddress.view()) +
            (answer.errorStatus != 0 ? " (HTTP " + std::to_string(answer.errorStatus) + ")" : "");
        listener_(state_);
        return;
    }
    const catalogue::VersionRecord record = catalogue::ReadVersionRecord(*answer.page);
    state_.versionRecord = answer.page->str();
    state_.expired = record.version.view() != app::kProgramVersion;
    if (state_.expired) {
        state_.problem = GbkToUtf8(catalogue::ExpiryMessage(record).view());
        listener_(state_);
        return;
    }
    const Text catalogueAddress = catalogue::CatalogueAddress(settings_);
    std::vector<catalogue::CatalogueEntry> entries =
        catalogue::ReadCatalogue(web::HttpFetchText(internet_, events_, catalogueAddress));
    if (entries.empty()) {
        state_.problem = "cannot read the template catalogue at " + GbkToUtf8(catalogueAddress.view());
    } else {
        state_.catalogue = std::move(entries);
        state_.problem.clear();
    }
    listener_(state_);
}

}  // namespace plakaru::serve
