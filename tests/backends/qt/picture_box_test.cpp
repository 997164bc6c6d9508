// The main picture box on the real Qt form: its menu ("复制图片", "另存为…") with the clipboard,
// the save dialog replaced through its seam and real files; and bytes from a broken or hostile
// site shown safely.

#include "backends/qt/picture_box.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/layouts.h"
#include "backends/posix/posix_files.h"
#include "backends/qt/control_factory.h"
#include "backends/qt/gbk_display.h"
#include "backends/qt/qt_file_dialogs.h"
#include "fakes/fake_platform.h"
#include "largest_allocation.h"
#include "picture/picture_header.h"
#include "picture/saving.h"
#include "platform/context.h"
#include "qt_test_support.h"
#include "text/system_texts.h"

namespace plakaru::testing {
namespace {

using platform::EventKind;
using platform::qt::PictureBox;

constexpr auto M = kMainWindow;
constexpr platform::ControlRef kBox{M, "图片框1"};
const std::string kTitle = "【晴天卡片】";

Bytes FromQt(const QByteArray& bytes) {
    return Bytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QByteArray ToQt(const Bytes& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A picture of `size` in the given format, written by Qt.
Bytes Encoded(const char* format, QSize size = {40, 30}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return FromQt(bytes);
}

Bytes Gif() {
    return platform::qt::ResourceBytes(app::kBusyResource);  // animated, 56 x 21
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A link standing for the program file in `folder`, as /proc/self/exe stands for ours, so that
// 保存 writes into that folder.
std::string ProgramLinkIn(const QTemporaryDir& folder) {
    const std::filesystem::path link = folder.filePath(QStringLiteral("program-link")).toStdString();
    std::filesystem::create_symlink(folder.filePath(QStringLiteral("plakaru")).toStdString(), link);
    return link.native();
}

// The file dialog of the test: notes where it starts and answers with `answer`.
struct ScriptedDialog {
    QString started;
    QString answer;
};

class PictureBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(programFolder.isValid());
        form.CreateWindow(app::MainWindowLayout(),
                          {{"图片框1", EventKind::SaveAsChosen, [this] { picture::SavePictureAs(ctx); }},
                           {"按钮3", EventKind::Clicked, [this] { picture::SavePicture(ctx); }}});
        // One template in the catalogue, chosen.
        const int row = form.AppendRow({M, "超级列表框1"});
        form.SetCell({M, "超级列表框1"}, row, 1, Gbk(kTitle));
        form.AddItem({M, "组合框1"}, Gbk(kTitle));
        ControlOf<QComboBox>(form, M, "组合框1")->setCurrentIndex(1);
        box = ControlOf<PictureBox>(form, M, "图片框1");
        ASSERT_NE(box, nullptr);
    }

    // Opens the menu as a right-click on the box does; the entries' enabled states.
    std::vector<bool> OpenMenu() {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), box->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(box, &click);
        std::vector<bool> enabled;
        QMenu* menu = box->findChild<QMenu*>();
        EXPECT_NE(menu, nullptr);
        if (menu == nullptr) return enabled;
        EXPECT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
        for (QAction* action : menu->actions()) enabled.push_back(action->isEnabled());
        return enabled;
    }
    // Chooses an entry of the open menu as a click on it does.
    void Choose(std::string_view entryGbk) {
        QMenu* menu = box->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == platform::qt::ToDisplay(entryGbk)) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        FAIL() << "no such entry";
    }

    QTemporaryDir folder;
    QTemporaryDir programFolder;  // where 保存 writes
    platform::qt::BrowserRegistry browsers;
    platform::qt::QtForm form{browsers, "about:blank"};
    fakes::FakePlatform fakes;
    platform::PosixFiles files{ProgramLinkIn(programFolder)};
    ScriptedDialog dialog;
    platform::qt::QtFileDialogs dialogs{[this](const QString& suggested) {
        dialog.started = suggested;
        return dialog.answer;
    }};
    Context ctx{form,  fakes.events, fakes.messages, fakes.web,  fakes.pageDriver, fakes.moduleLoader,
                files, fakes.clock,  fakes.settings, fakes.skin, dialogs};
    PictureBox* box = nullptr;
};

// The main window is built hidden: a box's artwork is decoded when the box first shows, and
// until then the box gives back the artwork's bytes. A picture read meanwhile replaces it.
TEST_F(PictureBoxTest, ArtworkOfABoxNotOnScreenIsDecodedWhenTheBoxFirstShows) {
    auto* busy = ControlOf<PictureBox>(form, M, "图片框2");
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(box->movie(), nullptr);
    EXPECT_EQ(busy->movie(), nullptr);
    EXPECT_EQ(form.GetPicture(kBox), platform::qt::ResourceBytes(app::kSamplePhotoResource));
    const Bytes read = Encoded("png");
    form.SetPicture({M, "图片框2"}, read);
    EXPECT_NE(busy->movie(), nullptr);

    form.SetVisible({M, {}}, true);
    form.SetVisible({M, "图片框2"}, true);
    ASSERT_NE(box->movie(), nullptr);
    EXPECT_EQ(box->movie()->currentPixmap().size(), QSize(396, 515));
    ASSERT_NE(busy->movie(), nullptr);
    EXPECT_EQ(busy->movie()->currentPixmap().size(), QSize(40, 30));
    EXPECT_EQ(form.GetPicture({M, "图片框2"}), read);
}

TEST_F(PictureBoxTest, MenuEntriesAreEnabledOnlyWhileTheBoxHoldsAReadPicture) {
    const std::vector<bool> both{true, true};
    const std::vector<bool> neither{false, false};
    EXPECT_EQ(OpenMenu(), neither) << "the design-time photograph is no picture read";
    const struct {
        const char* name;
        Bytes bytes;
        std::vector<bool> enabled;
    } rows[] = {
        {"an animated GIF", Gif(), both},
        {"a read that brought nothing", Bytes(), neither},
        {"a JPEG", Encoded("JPEG"), both},
        {"bytes that are not a picture", Bytes(std::string("<html><body>404</body></html>")), neither},
        // Formats Qt could decode, but no web site's preview is.
        {"a BMP", Encoded("BMP"), neither},
        {"an ICO", Encoded("ICO"), neither},
        {"a PPM", Encoded("PPM"), neither},
        {"a PNG", Encoded("PNG"), both},  // last: the clicks below open the menu on it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.bytes.empty() == (row.name == std::string("a read that brought nothing")))
            << "Qt could not write the picture";
        form.SetPicture(kBox, row.bytes);
        EXPECT_EQ(OpenMenu(), row.enabled);
        box->findChild<QMenu*>()->close();
    }
    // A real right-click on the shown window, and the menu key once a click gave the box the focus:
    // from the keyboard the menu starts on its first entry, which a screen reader then reads.
    QWidget* window = form.WindowWidget(M);
    form.SetVisible({M, {}}, true);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QMenu* menu = box->findChild<QMenu*>();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, box->mapTo(window, QPoint(20, 20)));
    EXPECT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
    EXPECT_TRUE(menu->actions().value(0)->isEnabled());
    EXPECT_EQ(menu->activeAction(), nullptr);
    menu->close();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, box->mapTo(window, QPoint(20, 20)));
    EXPECT_TRUE(WaitUntil([this] { return box->hasFocus(); }));
    QTest::keyClick(window->windowHandle(), Qt::Key_Menu);
    EXPECT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
    EXPECT_EQ(menu->activeAction(), menu->actions().value(0));
    menu->close();
}

TEST_F(PictureBoxTest, CopyLeavesTheShownPictureAndForAGifItsExactBytesOnTheClipboard) {
    const struct {
        const char* name;
        Bytes bytes;
        QSize size;
        bool gif;
    } rows[] = {
        {"animated GIF", Gif(), {56, 21}, true},
        {"PNG", Encoded("PNG", {33, 44}), {33, 44}, false},
        {"JPEG", Encoded("JPEG", {64, 48}), {64, 48}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QGuiApplication::clipboard()->clear();
        form.SetPicture(kBox, row.bytes);
        OpenMenu();
        Choose(texts::kMenuCopyPicture);
        ASSERT_TRUE(WaitUntil([] { return !QGuiApplication::clipboard()->image().isNull(); }));
        EXPECT_EQ(QGuiApplication::clipboard()->image().size(), row.size);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->hasFormat(QStringLiteral("image/gif")), row.gif);
        if (row.gif) {
            EXPECT_TRUE(data->data(QStringLiteral("image/gif")) == ToQt(row.bytes));
        }
    }
}

// "另存为…" offers the title with the extension of the bytes' real format in the pictures
// folder, and writes the bytes unchanged where the dialog says.
TEST_F(PictureBoxTest, SaveAsWritesTheExactBytesUnderTheChosenNameWithTheRealExtension) {
    const struct {
        const char* name;
        Bytes bytes;
        const char* extension;
    } rows[] = {
        {"GIF", Gif(), ".gif"},
        {"JPEG", Encoded("JPEG"), ".jpg"},
        {"PNG", Encoded("PNG"), ".png"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fakes.messages.shown.clear();
        form.SetPicture(kBox, row.bytes);
        const QString chosen = folder.filePath(QStringLiteral("选的名字 ") + QString::fromUtf8(row.name));
        dialog.answer = chosen;
        OpenMenu();
        Choose(texts::kMenuSaveAs);
        ASSERT_TRUE(WaitUntil([this] { return !fakes.messages.shown.empty(); }));
        EXPECT_EQ(dialog.started,
                  QDir(platform::qt::QtFileDialogs::StartFolder())
                      .filePath(QString::fromStdString(kTitle) + QString::fromUtf8(row.extension)));
        EXPECT_EQ(fakes.messages.shown[0].text, Text(texts::kSaveAsSucceeded));
        EXPECT_EQ(fakes.messages.shown[0].title, Text(texts::kSaveTitle));
        EXPECT_TRUE(ReadFile(chosen.toStdString()) == row.bytes.view());
    }
}

TEST_F(PictureBoxTest, AFailedSaveAsKeepsThePreviousFileAndSaysSo) {
    const std::filesystem::path target = folder.filePath(QStringLiteral("旧图.gif")).toStdString();
    std::ofstream(target, std::ios::binary) << "previous";
    form.SetPicture(kBox, Gif());
    dialog.answer = QString::fromStdString(target.string());

    // Writes beyond 100 bytes fail, as on a full disk.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    OpenMenu();
    Choose(texts::kMenuSaveAs);
    const bool told = WaitUntil([this] { return !fakes.messages.shown.empty(); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(told);
    EXPECT_EQ(fakes.messages.shown[0].text, Text(texts::kSaveFailed));
    EXPECT_EQ(fakes.messages.shown[0].title, Text(texts::kSaveTitle));
    EXPECT_EQ(ReadFile(target), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().toStdString()),
                            std::filesystem::directory_iterator()),
              1)
        << "a temporary file was left behind";
}

TEST_F(PictureBoxTest, TheSaveDialogStartsInThePicturesFolderOrAtHome) {
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", folder.path().toUtf8());
    EXPECT_EQ(platform::qt::QtFileDialogs::StartFolder(), folder.path());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Pictures")));
    EXPECT_EQ(platform::qt::QtFileDialogs::StartFolder(), folder.filePath(QStringLiteral("Pictures")));
    qputenv("HOME", home);
}

// ---- Bytes from a broken or hostile site ----

std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

// A real PNG whose header claims `width` x `height`, its checksum made right again.
Bytes PngDeclaring(std::uint32_t width, std::uint32_t height) {
    std::string png(Encoded("PNG").view());
    PutBigEndian(png, 16, width, 4);  // IHDR data starts after the signature, length and type
    PutBigEndian(png, 20, height, 4);
    PutBigEndian(png, 29, Crc32(std::string_view(png).substr(12, 17)), 4);
    return Bytes(png);
}

// A real JPEG whose frame header claims `width` x `height`.
Bytes JpegDeclaring(std::uint16_t width, std::uint16_t height) {
    std::string jpeg(Encoded("JPEG").view());
    const std::size_t frame = jpeg.find("\xFF\xC0");
    PutBigEndian(jpeg, frame + 5, height, 2);
    PutBigEndian(jpeg, frame + 7, width, 2);
    return Bytes(jpeg);
}

// A 40-byte GIF of one frame that claims `side` x `side` pixels.
Bytes GifDeclaring(std::uint16_t side) {
    const char lo = static_cast<char>(side & 0xFF);
    const char hi = static_cast<char>(side >> 8);
    std::string gif = "GIF89a";
    gif += {lo, hi, lo, hi, '\x80', 0, 0};        // screen, a two-colour table
    gif += {0, 0, 0, '\xFF', '\xFF', '\xFF'};     // the table
    gif += {',', 0, 0, 0, 0, lo, hi, lo, hi, 0};  // the frame
    gif += {2, 2, '\x4C', '\x01', 0, ';'};        // a little pixel data, the end
    return Bytes(gif);
}

Bytes Cut(const Bytes& bytes) {
    return Bytes(bytes.view().substr(0, bytes.size() / 2));
}

// Each of these shows nothing, or what decodes of it within the size limit; no allocation
// grows with the size a file claims; 保存 writes exactly the bytes of every GIF, JPEG or PNG,
// however broken, and nothing of bytes that are none.
TEST_F(PictureBoxTest, BrokenAndHostileBytesShowSafelyAndSaveUnchanged) {
    const struct {
        const char* name;
        Bytes bytes;
        bool shows;  // a picture shows (some of) it
        bool saved = true;
    } rows[] = {
        {"an HTML page", Bytes(std::string("<!DOCTYPE html><title>502</title>")), false, false},
        {"random bytes", Bytes(std::string("\x00\x01\x02\x03garbage\xFF\xD8", 13)), false, false},
        {"a GIF header alone", Bytes(std::string("GIF89a")), false},
        {"half a GIF", Cut(Gif()), true},
        {"half a JPEG", Cut(Encoded("JPEG", {200, 200})), true},
        {"a GIF claiming 30000 x 30000", GifDeclaring(30000), false},
        {"a PNG claiming 30000 x 30000", PngDeclaring(30000, 30000), false},
        {"a JPEG claiming 30000 x 30000", JpegDeclaring(30000, 30000), false},
        {"a PNG claiming 5000 x 5000", PngDeclaring(5000, 5000), false},
        {"a PNG claiming 1 x 100000000", PngDeclaring(1, 100000000), false},
    };
    const std::filesystem::path saved =
        programFolder.filePath(QString::fromStdString(kTitle + ".gif")).toStdString();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t largest = 0;
        {
            const LargestAllocation recording;
            form.SetPicture(kBox, row.bytes);
            QCoreApplication::processEvents();  // the animation's next frames, if any
            largest = recording.bytes();
        }
        // The largest picture a box decodes takes 64 MiB.
        EXPECT_LT(largest, std::size_t{80} << 20);
        EXPECT_EQ(box->HoldsPicture(), row.shows);
        if (box->Animation() != nullptr) {
            const QSize size = box->Animation()->currentImage().size();
            EXPECT_LE(static_cast<std::uint64_t>(size.width()) * size.height(), picture::kMaxPicturePixels);
        }
        EXPECT_EQ(form.GetPicture(kBox), row.bytes);

        // Each row's picture under the title's own name: an earlier row's would keep that name.
        std::filesystem::remove(saved);
        fakes.messages.shown.clear();
        ControlOf<QPushButton>(form, M, "按钮3")->click();
        ASSERT_EQ(fakes.messages.shown.size(), 1U);
        if (!row.saved) {
            EXPECT_TRUE(fakes.messages.shown[0].text.view().starts_with(texts::kSaveNoPictureHead));
            EXPECT_FALSE(std::filesystem::exists(saved));
            continue;
        }
        EXPECT_EQ(fakes.messages.shown[0].text, Text(texts::kSaveSucceeded));
        EXPECT_TRUE(ReadFile(saved) == row.bytes.view());
    }
}

}  // namespace
}  // namespace plakaru::testing

namespace plakaru::testing {
namespace {

// The keyboard reaches the picture box (the menu key opens its menu there), and while it has
// the focus the box shows a frame in the selection colour over its picture; Tab moves on.
TEST_F(PictureBoxTest, TheFocusedBoxShowsAFocusMarkOverItsPicture) {
    QWidget* window = form.WindowWidget(kMainWindow);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(WaitUntil([window] { return window->isActiveWindow(); }));
    const QColor mark = box->palette().color(QPalette::Highlight);
    const auto markShown = [&] { return box->grab().toImage().pixelColor(2, 100) == mark; };
    const struct Row {
        const char* step;
        bool focused;
    } rows[] = {{"the focus elsewhere", false}, {"focused from the keyboard", true}, {"after Tab", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        const std::string_view step = row.step;
        if (step == "the focus elsewhere") form.SetFocus({kMainWindow, "编辑框1"});
        if (step == "focused from the keyboard") form.SetFocus({kMainWindow, "图片框1"});
        if (step == "after Tab") QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_TRUE(WaitUntil([&] { return box->hasFocus() == row.focused; }));
        EXPECT_EQ(markShown(), row.focused);
    }
}

}  // namespace
}  // namespace plakaru::testing
