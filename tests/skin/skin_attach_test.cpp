// The embedded skin library, loaded from memory the way the program loads it, attached to real
// widgets offscreen.

#include <dlfcn.h>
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
#include <memory>
#include <set>

#include "platform/linux/memory_module_loader.h"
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
    Window() {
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
        window.show();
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

TEST_F(SkinTest, WindowsOpenedAfterwardsKeepTheirLayoutColoursToo) {
    ASSERT_EQ(Attach(EmbeddedSkinData()), kAttached);
    Window w;
    QLabel filled("filled", &w.window);
    filled.setGeometry(150, 10, 100, 20);
    filled.setAutoFillBackground(true);
    SetColour(filled, QPalette::Window, Qt::yellow);
    filled.show();

    EXPECT_EQ(w.red.palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(PixelOf(w.combo, {5, 11}), QColor(192, 192, 192));
    EXPECT_EQ(PixelOf(filled, {90, 10}), QColor(Qt::yellow));
    EXPECT_EQ(PixelOf(w.button, {0, 15}), SkinColour("frame"));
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

TEST_F(SkinTest, LoadsAndAttachesFromMemoryWithoutAnyFileOfTheLibrary) {
    const fs::path folders[] = {fs::read_symlink("/proc/self/exe").parent_path(), fs::temp_directory_path()};
    std::set<std::string> before[2] = {NamesIn(folders[0]), NamesIn(folders[1])};

    platform::MemoryModuleLoader loader;
    ASSERT_TRUE(loader.Load(Bytes(EmbeddedSkinLibrary())));
    const std::uintptr_t address = loader.GetExport(kAttachExport);
    ASSERT_NE(address, 0u);
    const std::string data(EmbeddedSkinData());
    EXPECT_EQ(reinterpret_cast<AttachFunction>(address)(reinterpret_cast<const unsigned char*>(data.data()),
                                                        static_cast<int>(data.size()), nullptr, 0, 0, 0),
              kAttached);
    EXPECT_FALSE(application->styleSheet().isEmpty());

    Dl_info origin{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(address), &origin), 0);
    EXPECT_EQ(std::string_view(origin.dli_fname).substr(0, 14), "/proc/self/fd/")
        << "the code came from memory";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(folders[i].string());
        for (const auto& name : NamesIn(folders[i])) {
            if (before[i].count(name) == 0) {
                EXPECT_EQ(name.find("plakaru_skin"), std::string::npos) << name;
            }
        }
    }
}

}  // namespace
}  // namespace plakaru::skin

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new plakaru::skin::QtEnvironment);
    return RUN_ALL_TESTS();
}
