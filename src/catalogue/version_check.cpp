#include "catalogue/version_check.h"

#include "catalogue/text_routines.h"
#include "text/system_texts.h"
#include "web/http_fetch.h"

namespace plakaru::catalogue {
namespace {

constexpr platform::ControlRef kOfficialVersion{kMainWindow, "标签_官方版本"};
constexpr platform::ControlRef kOwnVersion{kMainWindow, "标签_当前版本"};
constexpr platform::ControlRef kNotice{kMainWindow, "编辑框_公告"};
constexpr platform::ControlRef kChanges{kMainWindow, "编辑框_更新内容"};

Text Field(const Text& page, std::string_view marker) {
    return TextBetween(page, marker, texts::kFieldEnd);
}

}  // namespace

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

void CheckVersion(Context& ctx) {
    const Text page = Text::FromBytes(web::HttpFetch(ctx, VersionRecordAddress(ctx.settings)));

    platform::Form& form = ctx.form;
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

}  // namespace plakaru::catalogue
