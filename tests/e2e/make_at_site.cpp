// plakaru-make against a demo site on another port: the first argument is the site's
// host:port, the rest go to the command as they would to plakaru-make. Only the end-to-end
// tests use it, since the site they start listens on a free port. The user's settings file is
// read as plakaru-make reads it.

#include <string>
#include <vector>

#include "make/make_command.h"
#include "program/qt_command_platform.h"
#include "backends/posix/posix_files.h"
#include "platform/settings_file_lookup.h"

int main(int argc, char* argv[]) {
    if (argc < 2) return 2;
    const plakaru::Text site(argv[1]);
    const plakaru::Settings settings{site, plakaru::Text("http://") + site + "/"};
    return plakaru::make::RunMake(std::vector<std::string>(argv + 2, argv + argc), settings,
                                  plakaru::make::MakeQtCommandPlatform, [] {
                                      const plakaru::platform::PosixFiles files;
                                      return plakaru::platform::FindSettingsFile(files);
                                  });
}
