// The whole program (real windows, browser, HTTP client, files) against the bundled demo site
// on loopback, driven as a user would drive it.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include "pages.h"
#include "platform/gbk_codec.h"
#include "program/program.h"
#include "site_pictures.h"
#include "site_process.h"
#include "templates.h"
#include "user.h"

namespace plakaru::testing {
namespace {

constexpr int kPatienceMs = 90'000;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path ProgramFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// The bytes the site paints for these lines on the template, fetched outside the program.
std::string SitePicture(const SiteProcess& site, const demosite::Template& chosen, const Lines& lines) {
    return testing::SitePicture("http://" + site.hostAndPort(), chosen, lines);
}

// Where 保存 puts the template's picture: next to the program, under the title in 【】.
std::filesystem::path SavedPicturePath(const demosite::Template& chosen) {
    return ProgramFolder() / (std::string("【") + chosen.title + "】.gif");
}

// The second template, and the template whose pictures the site serves only to the session
// whose page made them: the download carries the page's cookies.
class UserLoopOnTemplate : public ::testing::TestWithParam<const char*> {};

TEST_P(UserLoopOnTemplate, ChooseTypeGenerateAndSave) {
    SiteProcess site;
    ASSERT_NE(site.port(), 0) << "the demo site did not start";
    const demosite::Template* found = demosite::FindTemplate(QString::fromLatin1(GetParam()));
    ASSERT_NE(found, nullptr);
    const demosite::Template& chosen = *found;
    const int position = static_cast<int>(&chosen - demosite::Templates().data()) + 1;
    const Lines lines{QStringLiteral("举牌快乐"), QStringLiteral("Plakaru 2026"),
                      QStringLiteral("我永远支持你"), QStringLiteral("YES!")};
    const std::string expected = SitePicture(site, chosen, lines);
    ASSERT_GT(expected.size(), 1000U);
    const std::filesystem::path saved = SavedPicturePath(chosen);
    std::filesystem::remove(saved);
    // The picture goes next to the program whatever the working directory is.
    std::filesystem::current_path(std::filesystem::temp_directory_path());

    std::unique_ptr<User> user;
    std::string shown;
    QStringList templates;
    QString count, version, notice;
    bool skinned = false;
    program::Hooks hooks;
    hooks.started = [&] {
        std::vector<Step> steps = {
            {"the catalogue and the version record",
             [] { return Caption("标签_图片数量") != "0" && Caption("标签_官方版本") != "0.0"; },
             [&] {
                 auto* combo = Control<QComboBox>("MainWindow", "组合框1");
                 for (int i = 0; i < combo->count(); ++i) templates << combo->itemText(i);
                 count = Caption("标签_图片数量");
                 version = Caption("标签_官方版本");
                 notice = Control<QTextEdit>("MainWindow", "编辑框_公告")->toPlainText();
                 skinned = !qApp->styleSheet().isEmpty();
             }},
        };
        for (Step& step : MakePictureSteps(position, lines)) steps.push_back(std::move(step));
        steps.insert(steps.end(), {
                                      {"the generated picture", [&] { return PictureBytes() == expected; },
                                       [&] {
                                           shown = PictureBytes();
                                           Press("按钮3");
                                       }},
                                      {"the save confirmed",
                                       [&] {
                                           return !user->messages().empty() &&
                                                  user->messages().back().title == QStringLiteral("保存提示");
                                       },
                                       [] { Window("MainWindow")->close(); }},
                                  });
        user = std::make_unique<User>(std::move(steps), kPatienceMs);
    };

    const int status = program::RunPlakaru(site.settings(), hooks);

    EXPECT_EQ(user->stuckAt(), "");
    EXPECT_EQ(status, 0);
    ASSERT_GE(user->messages().size(), 3U);
    EXPECT_EQ(user->messages()[0].text, QStringLiteral("初始完成-点击确认-开始同步所需数据"));
    EXPECT_EQ(user->messages()[1].text, QStringLiteral("同步信息完成-马上进入"));
    EXPECT_EQ(user->messages().back().text, QStringLiteral("成功保存在当前目录。请查看。"));
    // The catalogue and the version record came from the site's GBK pages through the real client.
    QStringList titles = {QStringLiteral("<请选择你要使用的图片>")};
    for (const demosite::Template& t : demosite::Templates())
        titles << QStringLiteral("【%1】").arg(QString::fromUtf8(t.title));
    EXPECT_EQ(templates, titles);
    EXPECT_EQ(count, QString::number(demosite::Templates().size()));
    EXPECT_EQ(version, QStringLiteral("1.0"));
    EXPECT_FALSE(notice.isEmpty());
    EXPECT_TRUE(skinned) << "the skin library loaded from memory attached no skin";
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected);
    EXPECT_TRUE(ReadFile(saved) == expected) << saved;
    std::filesystem::remove(saved);
}

INSTANTIATE_TEST_SUITE_P(Templates, UserLoopOnTemplate, ::testing::Values("red-board", "member-card"));

// Every template at once: Ctrl+T in the main window opens the gallery, which makes the typed
// lines on every template; Enter on the third thumbnail chooses that template and shows its
// picture, which stays once the template's page has loaded in the main window, and 保存 writes
// exactly the bytes the site renders for those lines.
TEST(UserLoop, EveryTemplateAtOnceThenChooseOneAndSave) {
    SiteProcess site;
    ASSERT_NE(site.port(), 0) << "the demo site did not start";
    const auto templates = demosite::Templates();
    ASSERT_GE(templates.size(), 3U);
    const demosite::Template& chosen = templates[2];
    const Lines lines{QStringLiteral("全部模板"), QStringLiteral("一起生成"), QStringLiteral("Plakaru"),
                      QStringLiteral("2026")};
    const std::string expected = SitePicture(site, chosen, lines);
    ASSERT_GT(expected.size(), 1000U);
    const std::filesystem::path saved = SavedPicturePath(chosen);
    std::filesystem::remove(saved);

    std::unique_ptr<User> user;
    QStringList titles;
    QString progress;
    program::Hooks hooks;
    hooks.started = [&] {
        auto grid = [] { return Control<QListWidget>("GalleryWindow", "缩略图框1"); };
        std::vector<Step> steps = {
            OpenGalleryStep(lines),
            {"every thumbnail made",
             [&] {
                 auto* label = Control<QLabel>("GalleryWindow", "标签_进度");
                 return grid() && label && label->text().startsWith(QStringLiteral("全部完成"));
             },
             [&] {
                 for (int i = 0; i < grid()->count(); ++i) titles << grid()->item(i)->text();
                 progress = Control<QLabel>("GalleryWindow", "标签_进度")->text();
                 grid()->setCurrentRow(2);
                 QTest::keyClick(grid(), Qt::Key_Return);
             }},
            {"the chosen picture shown, the template's page loaded and the polling stopped",
             [&] {
                 auto* polling = Window("MainWindow")->findChild<QTimer*>(QStringLiteral("时钟1"));
                 return Caption("标签15") == QStringLiteral("可以读取图片了！") && polling &&
                        !polling->isActive();
             },
             [] { Press("按钮3"); }},
            {"the save confirmed",
             [&] {
                 return !user->messages().empty() &&
                        user->messages().back().title == QStringLiteral("保存提示");
             },
             [] { Window("MainWindow")->close(); }},
        };
        user = std::make_unique<User>(std::move(steps), kPatienceMs);
    };

    const int status = program::RunPlakaru(site.settings(), hooks);

    EXPECT_EQ(user->stuckAt(), "");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(titles.size(), static_cast<qsizetype>(templates.size()));
    for (std::size_t i = 0; i < templates.size(); ++i)
        EXPECT_EQ(titles[static_cast<qsizetype>(i)],
                  QStringLiteral("【%1】").arg(QString::fromUtf8(templates[i].title)));
    const QString all = QString::number(templates.size());
    EXPECT_EQ(progress, QStringLiteral("全部完成：成功 %1/%1").arg(all));
    EXPECT_EQ(user->messages().back().text, QStringLiteral("成功保存在当前目录。请查看。"));
    EXPECT_TRUE(ReadFile(saved) == expected) << saved;
    std::filesystem::remove(saved);
}

// The picture made goes out through the clipboard: right-click on it, "复制图片", and what
// another program reads back is the picture as an image, and its GIF file.
TEST(UserLoop, MakeAPictureAndCopyIt) {
    SiteProcess site;
    ASSERT_NE(site.port(), 0) << "the demo site did not start";
    const Lines lines{QStringLiteral("复制我"), QStringLiteral("Copy 2026"), QStringLiteral("贴到聊天里"),
                      QStringLiteral("OK")};
    // The animated template: a target that understands GIF gets the animation.
    int item = 1;
    while (demosite::Templates()[item - 1].format != demosite::PictureFormat::AnimatedGif) ++item;
    const std::string expected = SitePicture(site, demosite::Templates()[item - 1], lines);
    const QImage expectedImage = QImage::fromData(QByteArray::fromStdString(expected));
    ASSERT_FALSE(expectedImage.isNull());

    const auto menu = [] {
        QWidget* box = Control<QWidget>("MainWindow", "图片框1");
        return box ? box->findChild<QMenu*>() : nullptr;
    };
    std::unique_ptr<User> user;
    QImage pasted;
    QByteArray pastedGif;
    program::Hooks hooks;
    hooks.started = [&] {
        std::vector<Step> steps = {
            {"the catalogue", [] { return Caption("标签_图片数量") != "0"; },
             [] { QGuiApplication::clipboard()->clear(); }},
        };
        for (Step& step : MakePictureSteps(item, lines)) steps.push_back(std::move(step));
        steps.insert(steps.end(),
                     {
                         {"the generated picture", [&] { return PictureBytes() == expected; },
                          [] {
                              QWidget* window = Window("MainWindow");
                              QWidget* box = Control<QWidget>("MainWindow", "图片框1");
                              QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                                                box->mapTo(window, QPoint(100, 100)));
                          }},
                         {"the picture's menu", [&] { return menu() && menu()->isVisible(); },
                          [&] {
                              QAction* copy = menu()->actions().value(0);
                              ASSERT_NE(copy, nullptr);
                              EXPECT_EQ(copy->text(), QStringLiteral("复制图片(&C)"));
                              menu()->setActiveAction(copy);
                              QTest::keyClick(menu(), Qt::Key_Return);
                          }},
                         {"the clipboard", [] { return !QGuiApplication::clipboard()->image().isNull(); },
                          [&] {
                              pasted = QGuiApplication::clipboard()->image();
                              pastedGif =
                                  QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/gif"));
                              Window("MainWindow")->close();
                          }},
                     });
        user = std::make_unique<User>(std::move(steps), kPatienceMs);
    };

    const int status = program::RunPlakaru(site.settings(), hooks);

    EXPECT_EQ(user->stuckAt(), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pasted.size(), expectedImage.size());
    EXPECT_EQ(pasted.convertToFormat(QImage::Format_RGB32).pixel(pasted.width() / 2, pasted.height() / 2),
              expectedImage.convertToFormat(QImage::Format_RGB32)
                  .pixel(expectedImage.width() / 2, expectedImage.height() / 2));
    EXPECT_TRUE(pastedGif.toStdString() == expected);
}

TEST(UserLoop, AnotherPublishedVersionEndsTheProgram) {
    const std::filesystem::path record = std::filesystem::temp_directory_path() / "plakaru-e2e-version.txt";
    std::ofstream(record)
        << "官方版本：1.1←\r\n官方公告：新模板上线←\r\n更新内容：更快←\r\n下载地址：http://dl.test/←\r\n";
    SiteProcess site({"--version-file", record.string()});
    ASSERT_NE(site.port(), 0) << "the demo site did not start";

    std::unique_ptr<User> user;
    program::Hooks hooks;
    hooks.started = [&] { user = std::make_unique<User>(std::vector<Step>{}, kPatienceMs); };

    const int status = program::RunPlakaru(site.settings(), hooks);

    EXPECT_EQ(user->stuckAt(), "");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(user->messages().size(), 3U);
    EXPECT_EQ(user->messages()[2].title, QStringLiteral("Tarvix网络"));
    // The box shows each CR LF of the message as one line break.
    EXPECT_EQ(user->messages()[2].text,
              QStringLiteral("本软件已经过期……无法使用！\n最新版本：1.1\n官方公告：新模板上线\n更新内容：更快"
                             "\n最新下载地址：http://dl.test/\n马上跳转最新下载地址！请自行下载！"));
    std::filesystem::remove(record);
}

// A loopback port that refuses connections: bound while the object lives, never listening.
class ClosedPort {
public:
    ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    ~ClosedPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_;
    int port_ = 0;
};

QString UnreachableMessage(const std::string& hostAndPort) {
    return QStringLiteral(
               "无法连接本软件的网站 %1，无法检查软件版本，程序将退出。\n"
               "请检查网络连接，或检查设置文件 plakaru.ini 中的网站设置（site=）。")
        .arg(QString::fromStdString(hostAndPort));
}

// A site that cannot be reached is not a newer version: the box says which site failed, and
// the program still ends.
TEST(UserLoop, AnUnreachableSiteIsNamedAndEndsTheProgram) {
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    std::unique_ptr<User> user;
    program::Hooks hooks;
    hooks.started = [&] { user = std::make_unique<User>(std::vector<Step>{}, kPatienceMs); };

    const int status = program::RunPlakaru(
        {Text(closed.hostAndPort()), Text("http://" + closed.hostAndPort() + "/")}, hooks);

    EXPECT_EQ(user->stuckAt(), "");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(user->messages().size(), 3U);
    EXPECT_EQ(user->messages()[2].title, QStringLiteral("Tarvix网络"));
    EXPECT_EQ(user->messages()[2].text, UnreachableMessage(closed.hostAndPort()));
}

// The site gone in the middle of a session, after a picture was made: a read says it cannot
// reach the site and leaves the box empty, 保存 then says what to do first, and 按钮4 says the
// site cannot be reached while the window, the typed lines and the chosen template stay.
TEST(UserLoop, TheSiteGoneMidSessionSaysWhyAndKeepsTheWindow) {
    SiteProcess site;
    ASSERT_NE(site.port(), 0) << "the demo site did not start";
    const std::string hostAndPort = site.hostAndPort();
    const demosite::Template& chosen = demosite::Templates().front();
    const Lines lines{QStringLiteral("举牌"), QStringLiteral("two"), QStringLiteral("three"),
                      QStringLiteral("four")};
    const std::string expected = SitePicture(site, chosen, lines);
    ASSERT_GT(expected.size(), 1000U);

    std::unique_ptr<User> user;
    QString status, typed;
    std::string pictureAfterRead;
    int chosenItem = -1;
    bool stayed = false;
    program::Hooks hooks;
    hooks.started = [&] {
        std::vector<Step> steps = MakePictureSteps(1, lines);
        steps.insert(
            steps.end(),
            {
                {"the generated picture", [&] { return PictureBytes() == expected; },
                 [&] {
                     site.Stop();
                     Press("按钮5");
                 }},
                // The make's own read may still be to come after its wait: the status line
                // settles once neither a make nor a read is under way.
                {"the read that found no site",
                 [] {
                     const QString now = Caption("标签15");
                     return now != QStringLiteral("正在读取……耐心等待……") && now != QStringLiteral("正在生成……");
                 },
                 [&] {
                     status = Caption("标签15");
                     pictureAfterRead = PictureBytes();
                     Press("按钮3");
                 }},
                {"the save box", [&] { return user->messages().size() == 3; }, [] { Press("按钮4"); }},
                {"the unreachable-site box", [&] { return user->messages().size() == 4; },
                 [&] {
                     stayed = Window("MainWindow") != nullptr && Window("MainWindow")->isVisible();
                     typed = Control<QLineEdit>("MainWindow", "编辑框1")->text();
                     chosenItem = Control<QComboBox>("MainWindow", "组合框1")->currentIndex();
                     Window("MainWindow")->close();
                 }},
            });
        user = std::make_unique<User>(std::move(steps), kPatienceMs);
    };

    const int exitStatus = program::RunPlakaru(site.settings(), hooks);

    EXPECT_EQ(user->stuckAt(), "");
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(status, QStringLiteral("读取失败……无法连接生成图片的网站"));
    EXPECT_TRUE(pictureAfterRead.empty());
    ASSERT_EQ(user->messages().size(), 4U);
    EXPECT_EQ(user->messages()[2].title, QStringLiteral("保存提示"));
    // The reason the status line gave, not a step the user has already taken.
    EXPECT_EQ(user->messages()[2].text, QStringLiteral("还没有图片可以保存：无法连接生成图片的网站"));
    EXPECT_EQ(user->messages()[3].title, QStringLiteral("Tarvix网络"));
    EXPECT_EQ(user->messages()[3].text,
              QStringLiteral("无法连接本软件的网站 %1，这次无法检查软件版本，程序照常使用。\n"
                             "请检查网络连接，稍后再点击“检测最新版本”。")
                  .arg(QString::fromStdString(hostAndPort)));
    EXPECT_TRUE(stayed) << "the main window closed after the failed re-check";
    EXPECT_EQ(typed, lines[0]);
    EXPECT_EQ(chosenItem, 1);
}

// A run of the program in a process of its own (plakaru_confirming_run), so that Qt and the
// browser engine start afresh under the environment given (a value sets a variable, none
// removes it): a program built for a site that refuses connections, whose boxes a user confirms
// until it ends. What the run wrote to standard error is kept, and what the user saw.
struct ChildRun {
    std::string standardError;
    QStringList buttons;  // the buttons of every box, in order, "|" between those of one box
    QString desktopFileName;
    bool ended = false;  // the program ended by itself
};

ChildRun RunInChild(const std::vector<std::pair<const char*, std::optional<std::string>>>& environment) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("plakaru-e2e-child-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path errors = folder / "stderr.txt";
    const std::filesystem::path seen = folder / "seen.txt";
    std::filesystem::remove(seen);
    const ClosedPort closed;
    const std::string site = closed.hostAndPort();
    const pid_t child = ::fork();
    if (child == 0) {
        for (const auto& [name, value] : environment) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(126);
        ::execl(PLAKARU_CONFIRMING_RUN, PLAKARU_CONFIRMING_RUN, seen.c_str(), site.c_str(), nullptr);
        ::_exit(127);
    }
    ChildRun run;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return run;
    run.standardError = ReadFile(errors);
    std::istringstream lines(ReadFile(seen));
    std::string line;
    if (std::getline(lines, line)) run.desktopFileName = QString::fromStdString(line);
    if (std::getline(lines, line))
        run.ended = line == "ended" && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    while (std::getline(lines, line)) run.buttons << QString::fromStdString(line);
    std::filesystem::remove_all(folder);
    return run;
}

// Qt's own parts speak the user's language: under a Chinese locale (LANG, or LANGUAGE before an
// English LANG) the boxes' one button reads 确定, as on a Chinese system, while the program's own
// texts stay as they are; elsewhere it reads OK. The browser engine's dump of its settings, its
// notice that there is no OpenGL and Qt's notice about XDG_RUNTIME_DIR stay off standard error
// unless QT_LOGGING_RULES asks for reports. The windows name the desktop entry, so docks group them under its icon.
TEST(UserLoop, QtsOwnPartsSpeakTheUsersLanguageAndStartQuietly) {
    using Environment = std::vector<std::pair<const char*, std::optional<std::string>>>;
    const Environment plain = {{"LC_ALL", std::nullopt},
                               {"LC_MESSAGES", std::nullopt},
                               {"LANGUAGE", std::nullopt},
                               {"QT_LOGGING_RULES", std::nullopt},
                               {"XDG_RUNTIME_DIR", std::nullopt},
                               // The engine writes its dump on a start as a user's, without flags.
                               {"QTWEBENGINE_CHROMIUM_FLAGS", std::nullopt}};
    struct Row {
        const char* name;
        Environment environment;
        QString button;
        bool reports;  // the engine's dump and the runtime-folder notice reach standard error
    };
    const Row rows[] = {
        {"LANG=zh_CN.UTF-8", {{"LANG", "zh_CN.UTF-8"}}, QStringLiteral("确定"), false},
        {"LANGUAGE=zh_CN before an English LANG",
         {{"LANG", "C.UTF-8"}, {"LANGUAGE", "zh_CN"}},
         QStringLiteral("确定"),
         false},
        {"an English locale", {{"LANG", "C.UTF-8"}}, QStringLiteral("OK"), false},
        {"QT_LOGGING_RULES asks for the engine's reports",
         {{"LANG", "C.UTF-8"}, {"QT_LOGGING_RULES", "qt.webenginecontext.info=true"}},
         QStringLiteral("OK"),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Environment environment = plain;
        environment.insert(environment.end(), row.environment.begin(), row.environment.end());
        const ChildRun run = RunInChild(environment);

        EXPECT_TRUE(run.ended);
        // The two loading boxes and the unreachable-site box, each with its one button.
        EXPECT_EQ(run.buttons, QStringList(3, row.button));
        EXPECT_EQ(run.standardError.find("qt.webenginecontext") != std::string::npos, row.reports)
            << run.standardError;
        EXPECT_EQ(run.standardError.find("XDG_RUNTIME_DIR") != std::string::npos, row.reports)
            << run.standardError;
        EXPECT_EQ(run.standardError.find("No suitable graphics backend") != std::string::npos, row.reports)
            << run.standardError;
        EXPECT_EQ(run.desktopFileName + ".desktop.in",
                  QString::fromStdString(std::filesystem::path(PLAKARU_DESKTOP_ENTRY).filename()));
    }
    EXPECT_TRUE(std::filesystem::exists(PLAKARU_DESKTOP_ENTRY)) << "the package's desktop entry";
}

// A run of a program built for a site that refuses connections, with the user's plakaru.ini
// (in a configuration folder of the test's own) holding `file`. The user confirms every box and,
// when the catalogue comes, notes it and closes the main window.
struct SettingsRun {
    std::vector<SeenMessage> messages;
    QString count, version;  // as the main window showed them
    std::string iniPath;
    std::string compiledSite;
    int status = -1;
    std::string stuckAt;
};

// The program run with `file` as its settings file; with none, a FIFO stands at that path.
SettingsRun RunWithSettingsFile(const std::optional<std::string>& file) {
    const ClosedPort closed;
    const Settings compiled{Text(closed.hostAndPort()), Text("http://" + closed.hostAndPort() + "/")};
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("plakaru-e2e-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config / "plakaru");
    const std::filesystem::path ini = config / "plakaru" / "plakaru.ini";
    if (file) {
        std::ofstream(ini, std::ios::binary) << *file;
    } else {
        ::mkfifo(ini.c_str(), 0600);
    }
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    SettingsRun run;
    run.iniPath = (config / "plakaru" / "plakaru.ini").string();
    run.compiledSite = closed.hostAndPort();
    std::unique_ptr<User> user;
    program::Hooks hooks;
    hooks.started = [&] {
        user = std::make_unique<User>(
            std::vector<Step>{
                {"the catalogue and the version record",
                 [] { return Caption("标签_图片数量") != "0" && Caption("标签_官方版本") != "0.0"; },
                 [&] {
                     run.count = Caption("标签_图片数量");
                     run.version = Caption("标签_官方版本");
                     Window("MainWindow")->close();
                 }}},
            kPatienceMs);
    };
    run.status = program::RunPlakaru(compiled, hooks, program::SettingsFileUse::Read);
    run.messages = user->messages();
    run.stuckAt = user->stuckAt();
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(config);
    return run;
}

// The user's plakaru.ini points a program built for another site at this one.
TEST(UserLoop, TheSettingsFileOverridesTheCompiledInSite) {
    SiteProcess site;
    ASSERT_NE(site.port(), 0) << "the demo site did not start";
    const SettingsRun run = RunWithSettingsFile("; the demo site\nsite = " + site.hostAndPort() +
                                                "\r\ngenerator_home=http://" + site.hostAndPort() + "/\n");
    EXPECT_EQ(run.stuckAt, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.count, QString::number(demosite::Templates().size()));
    EXPECT_EQ(run.version, QStringLiteral("1.0"));
    EXPECT_EQ(run.messages.size(), 2U) << "only the two loading messages";
}

// A file with a fault is named with its line, and the program goes on with the settings it was
// built with, whole: the good first line is not taken either.
TEST(UserLoop, AFaultySettingsFileIsNamedAndChangesNothing) {
    SiteProcess site;
    ASSERT_NE(site.port(), 0) << "the demo site did not start";
    const SettingsRun run = RunWithSettingsFile("site=" + site.hostAndPort() + "\nsite=127.0.0.1:70000\n");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.messages.size(), 4U);
    EXPECT_EQ(run.messages[0].title, QStringLiteral("设置文件有误"));
    EXPECT_EQ(run.messages[0].text,
              QStringLiteral("设置文件有误，本次使用程序自带的设置：\n%1\n第 2 行：这个设置前面已经出现过")
                  .arg(QString::fromStdString(run.iniPath)));
    EXPECT_EQ(run.messages[3].text, UnreachableMessage(run.compiledSite));
}

// What stands at the settings file's path but is no file (a FIFO, which no one writes to) is
// named as a file that cannot be read, before any window: the start does not wait on it.
TEST(UserLoop, SomethingOtherThanAFileAtTheSettingsPathIsNamedAndTheStartGoesOn) {
    const SettingsRun run = RunWithSettingsFile(std::nullopt);
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages[0].title, QStringLiteral("设置文件有误"));
    EXPECT_EQ(run.messages[0].text,
              QStringLiteral("设置文件有误，本次使用程序自带的设置：\n%1\n无法读取这个文件")
                  .arg(QString::fromStdString(run.iniPath)));
    EXPECT_EQ(run.messages.back().text, UnreachableMessage(run.compiledSite));
}

}  // namespace
}  // namespace plakaru::testing
