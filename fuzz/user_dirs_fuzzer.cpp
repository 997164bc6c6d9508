// The reader of the desktop's user-dirs.dirs on any file and home folder: input "home\0file".

#include <string>

#include "fuzz_support.h"
#include "backends/posix/user_dirs.h"

using namespace plakaru;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> fields = fuzz::Fields(fuzz::AsView(data, size), 2);
    const std::string_view home = fields[0];
    const std::string_view file = fields[1];
    const std::optional<std::string> pictures = platform::PicturesFolderFromUserDirs(file, home);
    if (!pictures) return 0;
    // A folder named by one line: under a known home folder, or absolute as written. With no
    // home known, only a line that names an absolute folder itself gives one.
    FUZZ_CHECK(!pictures->empty());
    FUZZ_CHECK(pictures->find('\n') == std::string::npos || home.find('\n') != std::string_view::npos);
    if (home.empty()) FUZZ_CHECK(file.find("\"/") != std::string_view::npos);
    FUZZ_CHECK(pictures->starts_with('/') || (!home.empty() && pictures->starts_with(home)));
    // An escape keeps the character after it, never the backslash itself: a backslash in the
    // folder needs two in the file, one that ends its line, or one in the home folder.
    if (pictures->find('\\') != std::string::npos) {
        FUZZ_CHECK(file.find("\\\\") != std::string_view::npos || file.find("\\\n") != std::string_view::npos ||
                   file.ends_with('\\') || home.find('\\') != std::string_view::npos);
    }
    return 0;
}
