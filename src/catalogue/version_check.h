#pragma once
// The version gate: shows the site's version record and ends the program when the published
// version is not exactly this program's own.

#include <optional>
#include <string_view>

#include "platform/context.h"
#include "text/system_texts.h"

namespace plakaru::catalogue {

// The four fields of the version record, each ended by "←".
struct VersionRecord {
    Text version;
    Text notice;
    Text changes;
    Text download;
};

VersionRecord ReadVersionRecord(const Text& page);

// Where the version record is on the program's own web site.
Text VersionRecordAddress(const Settings& settings);

// The version page as the site answered it. Without a page the site could not be read: no
// answer came, the body was cut short, or the answer carried an HTTP error status (4xx, 5xx),
// whose page is a server's or a proxy's error page and says nothing about the version. A page
// answered with any other status is the record, even when it holds no marker.
struct VersionAnswer {
    std::optional<Text> page;
    int errorStatus = 0;  // the HTTP error status that is why there is no page; 0 for any other reason
};

// The one rule for the program and for plakaru-make; `clock` measures the request's time limit
// (the steady clock when null).
VersionAnswer FetchVersionRecord(platform::InternetClient& internet, platform::EventLoop& events,
                                 const Text& address, const platform::Clock* clock = nullptr);

// The unreachable-site message: the site as the request named it, host and port, and the HTTP
// error status when that is why; `tail` says what follows (at start-up: the program ends).
Text UnreachableMessage(const Text& address, int errorStatus,
                        std::string_view tail = texts::kSiteUnreachableTail);

// The message that tells the user this version has expired.
Text ExpiryMessage(const VersionRecord& record);

// The check at start-up: a site that cannot be read ends the program, as another version does.
void CheckVersion(Context& ctx);

// The check the user asks for with 按钮4. The version was checked at start-up already, so a site
// that cannot be read now only says so and leaves the window, the typed lines and the picture
// as they are; another published version still ends the program.
void RecheckVersion(Context& ctx);

}  // namespace plakaru::catalogue
