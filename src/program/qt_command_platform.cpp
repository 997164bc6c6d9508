#include "program/qt_command_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backends/curl/curl_downloads.h"
#include "backends/curl/curl_internet_client.h"
#include "backends/posix/posix_files.h"
#include "backends/qt/application_arguments.h"
#include "backends/qt/browser_cookies.h"
#include "backends/qt/hidden_pages.h"
#include "backends/qt/qt_event_loop.h"
#include "make/make_command.h"

namespace plakaru::make {

namespace {

// Ctrl+C (and SIGTERM) reach the event loop through a pipe: the handler only writes a byte.
int interruptPipe[2] = {-1, -1};

extern "C" void OnInterrupt(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(interruptPipe[1], &byte, 1);
    // A second Ctrl+C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

class InterruptWatch {
public:
    explicit InterruptWatch(std::function<void()> onInterrupt) {
        if (::pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        notifier_ = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                         [onInterrupt = std::move(onInterrupt)] {
                             char byte = 0;
                             while (::read(interruptPipe[0], &byte, 1) > 0) {
                             }
                             onInterrupt();
                         });
        std::signal(SIGINT, OnInterrupt);
        std::signal(SIGTERM, OnInterrupt);
    }
    ~InterruptWatch() {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        notifier_.reset();
        for (int& end : interruptPipe) {
            if (end >= 0) ::close(end);
            end = -1;
        }
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The program the fatal reports name; set once, before the engine starts.
std::string reportingProgram = "plakaru-make";

// Qt's and the engine's own reports are not for the user of a command; fatal ones end it.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) return;
    std::fprintf(stderr, "%s: %s\n", reportingProgram.c_str(), qPrintable(message));
    std::_Exit(kStatusFailed);
}

// Without a display of its own: the command never shows a window.
int PrepareHeadlessEngine() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(QuietMessages);
    return 1;
}

class QtCommandPlatform final : public CommandPlatform {
public:
    QtCommandPlatform() = default;

    platform::EventLoop& Events() override { return events_; }
    platform::InternetClient& Internet() override { return internet_; }
    platform::Downloads& Downloads() override { return downloads_; }
    platform::HiddenBrowsers& Browsers() override { return browsers_; }
    platform::Timers& Timers() override { return timers_; }
    platform::Files& Files() override { return files_; }
    [[nodiscard]] platform::NativeFolder Folder(const std::string& utf8) const override { return {utf8}; }

    void RunUntilStopped(const std::function<void()>& interrupted) override {
        QEventLoop loop;
        running_ = &loop;
        const InterruptWatch watch(interrupted);
        loop.exec();
        running_ = nullptr;
    }
    void Stop() override {
        if (running_ != nullptr) running_->quit();
    }
    void LetPagesGo() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    [[nodiscard]] bool ErrorIsTerminal() const override { return ::isatty(STDERR_FILENO) == 1; }

private:
    int headless_ = PrepareHeadlessEngine();  // before the application
    char name_[13] = "plakaru-make";
    platform::qt::ApplicationArguments arguments_{name_};
    QApplication application_{arguments_.Count(), arguments_.Values()};
    platform::qt::QtEventLoop events_;
    // The pages' cookies, for the picture download: it is served as to the page that made it.
    platform::qt::BrowserCookies cookies_;
    platform::curl::CurlInternetClient internet_{events_, {}, [this] { return cookies_.CookieFileLines(); }};
    platform::qt::QtHiddenBrowsers browsers_{&cookies_};
    platform::qt::QtTimers timers_;
    platform::curl::CurlDownloads downloads_{timers_, {}, [this] { return cookies_.CookieFileLines(); }};
    platform::PosixFiles files_;
    QEventLoop* running_ = nullptr;
};

}  // namespace

MadeCommandPlatform MakeQtCommandPlatform() {
    // The switches with which the user turns the engine's sandbox off; the command only reads
    // them, and never turns the sandbox off itself.
    constexpr char kSandboxVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
    constexpr char kEngineFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
    // With flags of the user's own the engine's answer stands, whatever they switch.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet(kSandboxVariable) &&
        qEnvironmentVariableIsEmpty(kEngineFlags))
        return RootWithSandbox{kSandboxVariable};
    return MakeQtCommandPlatformFor("plakaru-make");
}

std::unique_ptr<CommandPlatform> MakeQtCommandPlatformFor(std::string_view program) {
    reportingProgram = std::string(program);
    return std::make_unique<QtCommandPlatform>();
}

}  // namespace plakaru::make
