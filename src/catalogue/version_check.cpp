#include "catalogue/version_check.h"

#include <optional>
#include <string>

#include "catalogue/text_routines.h"
#include "text/system_texts.h"
#include "web/http_fetch.h"
#include "web/url_parts.h"

namespace plakaru::catalogue {
namespace {

constexpr platform::ControlRef kOfficialVersion{kMainWindow, "标签_官方版本"};
constexpr platform::ControlRef kOwnVersion{kMainWindow, "标签_当前版本"};
constexpr platform::ControlRef kNotice{kMainWindow, "编辑框_公告"};
constexpr platform::ControlRef kChanges{kMainWindow, "编辑框_更新内容"};

Text Field(const Text& page, std::string_view marker) {
    return TextBetween(page, marker, texts::kFieldEnd);
}

bool IsErrorStatus(int status) {
    return status >= 400 && status <= 599;
}

}  // namespace

VersionAnswer FetchVersionRecord(platform::InternetClient& internet, platform::EventLoop& events,
                                 const Text& address, const platform::Clock* clock) {
    int status = 0;
    web::FetchOptions options;
    options.responseStatus = &status;
    options.clock = clock;
    const std::optional<Bytes> fetched = web::HttpFetchOutcome(internet, events, address, options);
    if (!fetched) return {};
    if (IsErrorStatus(status)) return {std::nullopt, status};
    return {Text::FromBytes(*fetched), 0};
}

// Names the site the request went to, host and port, as the request used them.
Text UnreachableMessage(const Text& address, int errorStatus, std::string_view tail) {
    Text message = Text(texts::kSiteUnreachableHead) + web::UrlHost(address) + ":" +
                   Text(std::to_string(web::UrlPort(address)));
    if (errorStatus != 0)
        message = message + texts::kSiteAnsweredStatusHead + Text(std::to_string(errorStatus)) +
                  texts::kSiteAnsweredStatusTail;
    return message + tail;
}

VersionRecord ReadVersionRecord(const Text& page) {
    return {Field(page, texts::kMarkerVersion), Field(page, texts::kMarkerNotice),
            Field(page, texts::kMarkerChanges), Field(page, texts::kMarkerDownload)};
}

Text VersionRecordAddress(const Settings& settings) {
    return Text("http://") + settings.siteHost + "/qmzt/vornelk/vornelk.html";
}

Text ExpiryMessage(const VersionRecord& record) {
    return Text(texts::kExpiredHead) + record.version + texts::kExpiredNotice + record.notice +
           texts::kExpiredChanges + record.changes + texts::kExpiredDownload + record.download +
           texts::kExpiredTail;
}

namespace {

// When a check runs decides what a site that cannot be read does to the session.
enum class CheckMoment { StartUp, OnRequest };

void RunVersionCheck(Context& ctx, CheckMoment moment) {
    const Text address = VersionRecordAddress(ctx.settings);
    const VersionAnswer answer = FetchVersionRecord(ctx.internet, ctx.events, address, &ctx.clock);
    platform::Form& form = ctx.form;

    // Without the page the version cannot be checked, and the program cannot go on; but an
    // unreachable site is not a newer version, so the user is told which site failed instead.
    // A window closed during the request has ended the program already.
    // Asked for again later, the version was checked already: the failure is only told, and
    // the record shown stays as the last check left it.
    if (!answer.page) {
        if (!form.WindowExists(kMainWindow)) return;
        if (moment == CheckMoment::OnRequest) {
            ctx.messages.Show(
                UnreachableMessage(address, answer.errorStatus, texts::kSiteUnreachableRecheckTail),
                texts::kExpiredTitle);
            return;
        }
        ctx.messages.Show(UnreachableMessage(address, answer.errorStatus), texts::kExpiredTitle);
        form.DestroyWindow(kMainWindow);
        return;
    }
    const Text& page = *answer.page;

    form.SetText(kOfficialVersion, Field(page, texts::kMarkerVersion));
    form.SetText(kNotice, Field(page, texts::kMarkerNotice));
    form.SetText(kChanges, Field(page, texts::kMarkerChanges));
    const Text download = Field(page, texts::kMarkerDownload);

    // Byte-for-byte: any difference, older or newer, ends the program.
    if (form.GetText(kOfficialVersion) == form.GetText(kOwnVersion)) return;

    const Text message = ExpiryMessage(
        {form.GetText(kOfficialVersion), form.GetText(kNotice), form.GetText(kChanges), download});
    ctx.messages.Show(message, texts::kExpiredTitle);
    form.DestroyWindow(kMainWindow);
}

}  // namespace

void CheckVersion(Context& ctx) {
    RunVersionCheck(ctx, CheckMoment::StartUp);
}

void RecheckVersion(Context& ctx) {
    RunVersionCheck(ctx, CheckMoment::OnRequest);
}

}  // namespace plakaru::catalogue
