// The version the site's record is compared with is a protocol value, "1.0", that belongs to
// the main window's layout; the project's own version (packages, installers, --version) moves on
// its own and must never take its place.

#include <gtest/gtest.h>

#include <string>

#include "app/layouts.h"
#include "catalogue/version_check.h"
#include "fakes/fake_platform.h"
#include "text/system_texts.h"

namespace plakaru::app {
namespace {

TEST(ProtocolVersion, TheRecordIsComparedWithOnePointZeroWhateverTheProjectVersion) {
    struct Row {
        std::string published;
        bool goesOn;
    };
    const std::string project = PLAKARU_PROJECT_VERSION;
    const Row rows[] = {
        {"1.0", true},
        {"1.0.0", false},
        {"1.1", false},
        // A bump of the project's version is no new protocol.
        {project, project == "1.0"},
        {project + ".1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.published);
        fakes::FakePlatform fakes;
        fakes.form.CreateWindow(MainWindowLayout(), {});
        fakes.web.Serve(
            "site.test:80/qmzt/vornelk/vornelk.html",
            Bytes(std::string(texts::kMarkerVersion) + row.published + std::string(texts::kFieldEnd)));
        Context ctx = fakes.context();
        EXPECT_EQ(fakes.form.GetText({kMainWindow, "标签_当前版本"}), Text("1.0"));
        EXPECT_EQ(kProgramVersion, "1.0")
            << "plakaru-make compares the record with the value the window shows";

        catalogue::CheckVersion(ctx);

        EXPECT_EQ(fakes.form.WindowExists(kMainWindow), row.goesOn);
    }
}

}  // namespace
}  // namespace plakaru::app
