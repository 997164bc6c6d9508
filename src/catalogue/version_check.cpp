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

Text ExpiryMessage(const Text& version, const Text& notice, const Text& changes, const Text& download) {
    return Text(texts::kExpiredHead) + version + texts::kExpiredNotice + notice + texts::kExpiredChanges +
           changes + texts::kExpiredDownload + download + texts::kExpiredTail;
}

// Names the site the request went to, host and port, as the request used them.
Text UnreachableMessage(const Text& address) {
    return Text(texts::kSiteUnreachableHead) + web::UrlHost(address) + ":" +
           Text(std::to_string(web::UrlPort(address))) + texts::kSiteUnreachableTail;
}

}  // namespace

void CheckVersion(Context& ctx) {
    const Text address = Text("http://") + ctx.settings.siteHost + "/qmzt/vornelk/vornelk.html";
    const std::optional<Bytes> fetched = web::HttpFetchOutcome(ctx, address);
    platform::Form& form = ctx.form;

    // Without the page the version cannot be checked, and the program cannot go on; but an
    // unreachable site is not a newer version, so the user is told which site failed instead.
    // A window closed during the request has ended the program already.
    if (!fetched) {
        if (!form.WindowExists(kMainWindow)) return;
        ctx.messages.Show(UnreachableMessage(address), texts::kExpiredTitle);
        form.DestroyWindow(kMainWindow);
        return;
    }
    const Text page = Text::FromBytes(*fetched);

    form.SetText(kOfficialVersion, Field(page, texts::kMarkerVersion));
    form.SetText(kNotice, Field(page, texts::kMarkerNotice));
    form.SetText(kChanges, Field(page, texts::kMarkerChanges));
    const Text download = Field(page, texts::kMarkerDownload);

    // Byte-for-byte: any difference, older or newer, ends the program.
    if (form.GetText(kOfficialVersion) == form.GetText(kOwnVersion)) return;

    const Text message = ExpiryMessage(form.GetText(kOfficialVersion), form.GetText(kNotice),
                                       form.GetText(kChanges), download);
    ctx.messages.Show(message, texts::kExpiredTitle);
    form.DestroyWindow(kMainWindow);
}

}  // namespace plakaru::catalogue
