// The pictures folder read from the desktop's user-dirs.dirs.

#include "backends/posix/user_dirs.h"

#include <gtest/gtest.h>

namespace plakaru::platform {
namespace {

struct Row {
    const char* name;
    std::string file;
    std::string home;
    std::optional<std::string> pictures;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

TEST(UserDirs, ThePicturesLineNamesAFolderUnderTheHomeOrAnAbsoluteOne) {
    const Row rows[] = {
        {"under the home folder", "XDG_PICTURES_DIR=\"$HOME/图片\"\n", "/home/ann", "/home/ann/图片"},
        {"the home folder itself", "XDG_PICTURES_DIR=\"$HOME\"", "/home/ann", "/home/ann"},
        {"an absolute folder, with no home known", "XDG_PICTURES_DIR=\"/srv/pictures\"", "", "/srv/pictures"},
        {"with no home known, a home entry names nothing", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "",
         std::nullopt},
        {"an escape keeps the character after it", "XDG_PICTURES_DIR=\"/a\\\"b\\\\c\"", "/h", "/a\"b\\c"},
        {"the last pictures line wins",
         "XDG_PICTURES_DIR=\"$HOME/one\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n XDG_PICTURES_DIR = "
         "\"$HOME/two\"",
         "/h", "/h/two"},
        {"a relative folder is passed over", "XDG_PICTURES_DIR=\"Pictures\"", "/h", std::nullopt},
        {"a variable that only starts like $HOME", "XDG_PICTURES_DIR=\"$HOMEX/p\"", "/h", std::nullopt},
        {"no pictures line", "# nothing\nXDG_MUSIC_DIR=\"$HOME/Music\"", "/h", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(PicturesFolderFromUserDirs(row.file, row.home), row.pictures);
    }
}

// Where the settings file and user-dirs.dirs are looked for.
TEST(UserDirs, TheConfigFolderIsAnAbsoluteXdgConfigHomeOrTheHomesDotConfig) {
    const struct {
        const char* xdgConfigHome;
        const char* home;
        std::optional<std::string> folder;
    } rows[] = {
        {"/etc/xdg-user", "/home/ann", "/etc/xdg-user"},
        {nullptr, "/home/ann", "/home/ann/.config"},
        {"relative/config", "/home/ann", "/home/ann/.config"},
        {"", "/home/ann", "/home/ann/.config"},
        {"/etc/xdg-user", nullptr, "/etc/xdg-user"},
        {nullptr, nullptr, std::nullopt},
        {"relative/config", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.xdgConfigHome ? row.xdgConfigHome : "(unset)") + " | " +
                     (row.home ? row.home : "(unset)"));
        EXPECT_EQ(ConfigFolder(row.xdgConfigHome, row.home), row.folder);
    }
}

}  // namespace
}  // namespace plakaru::platform
