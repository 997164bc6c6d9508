// The embedded skin library, loaded from memory the way the program loads it, attached to real
// widgets offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backends/posix/memory_module_loader.h"
#include "skin/embedded_skin.h"
#include "skin/skin_api.h"
#include "skin/skin_format.h"
#include "skin/skin_scheme.h"

namespace plakaru::skin {
namespace {

namespace fs = std::filesystem;

QApplication* application = nullptr;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        app_ = std::make_unique<QApplication>(argc_, argv_);
        application = app_.get();
    }
    void TearDown() override {
        application = nullptr;
        app_.reset();
    }

private:
    int argc_ = 1;
    char name_[12] = "skin_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// A colour of the embedded skin's scheme.
QColor SkinColour(std::string_view key) {
    const auto scheme = ReadScheme(Decode(EmbeddedSkinData()).entries);
    return QColor(QString::fromStdString(scheme->at(std::string(key))));
}

QColor PixelOf(QWidget& widget, QPoint point) {
    return widget.grab().toImage().pixelColor(point);
}

void SetColour(QWidget& widget, QPalette::ColorRole role, QColor colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

// Each test loads the library afresh and unloads it while the application still exists, as
// the program does at its end.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        originalPalette_ = QApplication::palette();
        application->setStyleSheet({});
        ASSERT_TRUE(loader_.Load(Bytes(EmbeddedSkinLibrary())));
    }
    void TearDown() override {
        loader_.Unload();
        application->setStyleSheet({});
        QApplication::setPalette(originalPalette_);
    }

    [[nodiscard]] int Attach(std::string_view data) const {
        const auto attach = reinterpret_cast<AttachFunction>(loader_.GetExport(kAttachExport));
        if (attach == nullptr) return -1;
        return attach(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
                      nullptr, 0, 0, 0);
    }

    platform::MemoryModuleLoader loader_;
    QPalette originalPalette_;
};

// A window as the layouts build them: generic controls and controls with colours of their own.
struct Window {
    explicit Window(bool shown = true) {
        window.setGeometry(50, 50, 400, 300);
        button.setGeometry(10, 10, 100, 30);
        red.setGeometry(10, 50, 100, 20);
        SetColour(red, QPalette::WindowText, Qt::red);
        combo.setGeometry(10, 80, 200, 22);
        combo.addItem("<template>");
        SetColour(combo, QPalette::Button, QColor(192, 192, 192));
        SetColour(combo, QPalette::ButtonText, Qt::red);
        QFont font = combo.font();
        font.setPixelSize(14);
        font.setBold(true);
        combo.setFont(font);
        ownSheet.setGeometry(10, 110, 100, 20);
        ownSheet.setStyleSheet("color: #00aa00;");
        group.setGeometry(200, 140, 180, 100);
        edit.setGeometry(10, 30, 120, 20);
        if (shown) window.show();
    }
    QWidget window;
    QPushButton button{"Go", &window};
    QLabel red{"red text", &window};
    QComboBox combo{&window};
    QLabel ownSheet{"own sheet", &window};
    QGroupBox group{"Notes", &window};
    QLineEdit edit{"text", &group};
};

TEST_F(SkinTest, RestylesGenericControlsAndKeepsLayoutColoursAndFonts) {
    Window w;
    ASSERT_EQ(Attach(EmbeddedSkinData()), kAttached);
    EXPECT_FALSE(application->styleSheet().contains('@')) << "every placeholder of the sheet is filled";

    EXPECT_EQ(PixelOf(w.window, {380, 20}), SkinColour("window"));
    EXPECT_EQ(w.button.palette().color(QPalette::ButtonText), SkinColour("button.text"));
    EXPECT_EQ(PixelOf(w.button, {0, 15}), SkinColour("frame"));
    EXPECT_EQ(PixelOf(w.edit, {0, 10}), SkinColour("frame"));

    EXPECT_EQ(w.red.palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(w.combo.palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_EQ(PixelOf(w.combo, {5, 11}), QColor(192, 192, 192));
    EXPECT_EQ(PixelOf(w.combo, {0, 11}), SkinColour("frame"))
        << "the combo box still takes the skin's border";
    EXPECT_EQ(w.combo.font().pixelSize(), 14);
    EXPECT_TRUE(w.combo.font().bold());
    EXPECT_EQ(w.ownSheet.palette().color(QPalette::WindowText), QColor(0x00, 0xaa, 0x00));
}

// A control with the keyboard focus shows it: a border two pixels wide in the accent colour,
// where a control without the focus has one pixel in the frame colour.
TEST_F(SkinTest, AFocusedControlShowsAFocusMark) {
    Window w;
    ASSERT_EQ(Attach(EmbeddedSkinData()), kAttached);
    w.window.activateWindow();
    for (int pass = 0; pass < 1000 && !w.window.isActiveWindow(); ++pass) QApplication::processEvents();
    ASSERT_TRUE(w.window.isActiveWindow());
    const struct Row {
        const char* control;
        QWidget* widget;
        QWidget* elsewhere;  // takes the focus away again
    } rows[] = {
        {"button", &w.button, &w.edit}, {"edit box", &w.edit, &w.button}, {"combo box", &w.combo, &w.edit}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        const QPoint inner(1, row.widget->height() / 2);  // the border's second pixel
        row.elsewhere->setFocus();
        QApplication::processEvents();
        EXPECT_NE(PixelOf(*row.widget, inner), SkinColour("accent"));
        row.widget->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(row.widget->hasFocus());
        EXPECT_EQ(PixelOf(*row.widget, {0, row.widget->height() / 2}), SkinColour("accent"));
        EXPECT_EQ(PixelOf(*row.widget, inner), SkinColour("accent"));
    }
}

// A window opened after the skin came, and one built hidden before it (as the main window is)
// and shown after, keep their layout colours; so does a control added to a window on screen.
TEST_F(SkinTest, WindowsShownAfterwardsKeepTheirLayoutColoursToo) {
    for (const bool builtBefore : {false, true}) {
        SCOPED_TRACE(builtBefore ? "built hidden before the skin" : "opened after the skin");
        std::optional<Window> w;
        if (builtBefore) w.emplace(false);
        ASSERT_EQ(Attach(EmbeddedSkinData()), kAttached);
        if (builtBefore) {
            w->window.show();
        } else {
            w.emplace();
        }
        auto* filled = new QLabel("filled", &w->window);
        filled->setGeometry(150, 10, 100, 20);
        filled->setAutoFillBackground(true);
        SetColour(*filled, QPalette::Window, Qt::yellow);
        filled->show();

        EXPECT_EQ(w->red.palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(PixelOf(w->red, {2, 2}), SkinColour("window")) << "the label fills no background";
        EXPECT_EQ(PixelOf(w->combo, {5, 11}), QColor(192, 192, 192));
        EXPECT_EQ(w->combo.palette().color(QPalette::ButtonText), QColor(Qt::red));
        EXPECT_EQ(PixelOf(*filled, {90, 10}), QColor(Qt::yellow));
        EXPECT_EQ(PixelOf(w->button, {0, 15}), SkinColour("frame"));
        EXPECT_EQ(w->ownSheet.palette().color(QPalette::WindowText), QColor(0x00, 0xaa, 0x00));
        w.reset();
        loader_.Unload();
        application->setStyleSheet({});
        QApplication::setPalette(originalPalette_);
        ASSERT_TRUE(loader_.Load(Bytes(EmbeddedSkinLibrary())));
    }
}

TEST_F(SkinTest, BadDataIsRefusedAndChangesNothing) {
    using namespace std::string_literals;
    const std::string good(EmbeddedSkinData());
    Entries badScheme = Decode(good).entries;
    badScheme.front().value = "#ffffff; } QWidget { color: red";
    struct Row {
        const char* what;
        std::string data;
        int expected;
    };
    const Row rows[] = {
        {"wrong magic", "XSHE" + good.substr(4), kBadData},
        {"bad version", good.substr(0, 4) + "\x07\x00"s + good.substr(6), kBadData},
        {"truncated", good.substr(0, good.size() - 1), kBadData},
        {"trailing bytes", good + "\0"s, kBadData},
        {"no entries", Encode({}).data, kBadScheme},
        {"invalid value", Encode(badScheme).data, kBadScheme},
        {"nothing", "", kBadData},
    };
    Window w;
    const QColor windowBefore = PixelOf(w.window, {380, 20});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Attach(row.data), row.expected);
        EXPECT_TRUE(application->styleSheet().isEmpty());
        EXPECT_TRUE(w.red.styleSheet().isEmpty());
        EXPECT_EQ(PixelOf(w.window, {380, 20}), windowBefore);
    }
}

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The name /proc/self/maps gives the mapping that holds `address`; empty when none does.
std::string MappingOf(std::uintptr_t address) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::string permissions, offset, device, inode, name;
        fields >> std::hex >> start >> dash >> end >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, name);
        if (start <= address && address < end) return name;
    }
    return {};
}

bool HoldsAnElfImage(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, sizeof magic) && std::string_view(magic, 4) ==
                                               "\x7F"
                                               "ELF";
}

// The folders a loader that went through a file would most likely write to, with what was in
// them before the load. Folders only this test uses must gain no entry at all; in the shared
// ones (where other tests may work at the same time) no new file may hold a library image.
class FolderWatch {
public:
    FolderWatch() {
        std::string pattern = (fs::temp_directory_path() / "plakaru-skin-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) privateTemp_ = pattern;
        const char* before = std::getenv("TMPDIR");
        if (before != nullptr) tmpdirBefore_ = before;
        ::setenv("TMPDIR", privateTemp_.c_str(), 1);  // where a temporary file would go first
        Watch(privateTemp_, true);
        Watch(fs::read_symlink("/proc/self/exe").parent_path(), true);
        Watch(fs::current_path(), true);
        Watch(fs::temp_directory_path(), false);
        Watch("/tmp", false);
        Watch("/dev/shm", false);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch() {
        if (tmpdirBefore_) {
            ::setenv("TMPDIR", tmpdirBefore_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        std::error_code ignored;
        fs::remove_all(privateTemp_, ignored);
    }

    void ExpectNoNewFile() const {
        for (const Folder& folder : folders_) {
            SCOPED_TRACE(folder.path.string());
            for (const auto& name : NamesIn(folder.path)) {
                if (folder.before.count(name) != 0) continue;
                if (folder.onlyOurs) {
                    ADD_FAILURE() << "new entry " << name;
                } else {
                    EXPECT_FALSE(HoldsAnElfImage(folder.path / name)) << "new library image " << name;
                }
            }
        }
    }

private:
    struct Folder {
        fs::path path;
        bool onlyOurs;
        std::set<std::string> before;
    };
    void Watch(const fs::path& path, bool onlyOurs) {
        std::error_code error;
        if (path.empty() || !fs::is_directory(path, error)) return;
        for (const Folder& folder : folders_)
            if (fs::equivalent(folder.path, path, error)) return;
        folders_.push_back({path, onlyOurs, NamesIn(path)});
    }

    fs::path privateTemp_;
    std::optional<std::string> tmpdirBefore_;
    std::vector<Folder> folders_;
};

TEST_F(SkinTest, LoadsAndAttachesFromMemoryWithoutAnyFileOfTheLibrary) {
    const FolderWatch watch;

    platform::MemoryModuleLoader loader;
    ASSERT_TRUE(loader.Load(Bytes(EmbeddedSkinLibrary())));
    const std::uintptr_t address = loader.GetExport(kAttachExport);
    ASSERT_NE(address, 0u);
    const std::string data(EmbeddedSkinData());
    EXPECT_EQ(reinterpret_cast<AttachFunction>(address)(reinterpret_cast<const unsigned char*>(data.data()),
                                                        static_cast<int>(data.size()), nullptr, 0, 0, 0),
              kAttached);
    EXPECT_FALSE(application->styleSheet().isEmpty());

    // The code runs from a memory file: its mapping names no file of any file system.
    const std::string mapping = MappingOf(address);
    EXPECT_EQ(mapping.rfind("/memfd:", 0), 0u) << "the export lies in " << mapping;
    watch.ExpectNoNewFile();
}

}  // namespace
}  // namespace plakaru::skin

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new plakaru::skin::QtEnvironment);
    return RUN_ALL_TESTS();
}
