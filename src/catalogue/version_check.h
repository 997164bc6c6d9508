#pragma once
// The version gate: shows the site's version record and ends the program when the published
// version is not exactly this program's own.

#include <string_view>

#include "platform/context.h"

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

// The message that tells the user this version has expired.
Text ExpiryMessage(const VersionRecord& record);

void CheckVersion(Context& ctx);

}  // namespace plakaru::catalogue
