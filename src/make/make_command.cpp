#include "make/make_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "catalogue/catalogue.h"
#include "catalogue/version_check.h"
#include "maker/batch_input.h"
#include "maker/maker.h"
#include "picture/picture_format.h"
#include "platform/curl/curl_internet_client.h"
#include "platform/gbk_codec.h"
#include "platform/linux/posix_files.h"
#include "platform/qt/hidden_pages.h"
#include "platform/qt/qt_event_loop.h"
#include "web/http_fetch.h"

namespace plakaru::make {

namespace {

namespace fs = std::filesystem;

std::string Utf8(const Text& text) {
    return platform::GbkToUtf8(text.view());
}

Text FromUtf8(const std::string& text) {
    return Text(platform::Utf8ToGbk(text));
}

void Complain(const std::string& message) {
    std::fprintf(stderr, "plakaru-make: %s\n", message.c_str());
}

int BadInput(const std::string& message) {
    Complain(message);
    std::fputs("Try plakaru-make --help.\n", stderr);
    return kStatusBadInput;
}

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

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return content;
}

// Writes the bytes to folder/name so that the name shows the whole file or nothing.
bool WritePicture(const fs::path& folder, const std::string& name, const Bytes& picture) {
    platform::PosixFiles files;
    return files.WriteFileReplacing(platform::NativeFolder{folder.string()}, FromUtf8(name), picture);
}

// The picture's extension, from its bytes; the catalogue's own when the bytes say nothing.
std::string ExtensionOf(const Bytes& picture) {
    return std::string(picture::PictureExtension(picture::SniffPictureFormat(picture)));
}

bool AnyPictureExists(const fs::path& folder, const std::string& stem) {
    std::error_code error;
    for (const char* extension : {".jpg", ".gif", ".png"}) {
        if (fs::exists(folder / (stem + extension), error)) return true;
    }
    return false;
}

std::string Clock(double seconds) {
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

struct Planned {
    int line = 0;
    std::string title;
    std::string stem;
};

struct Failed {
    int line = 0;
    std::string title;
    std::string reason;
};

// The running count of a batch, shown as a bar on a terminal and as a line per picture elsewhere.
class Progress {
public:
    Progress(std::size_t total, std::size_t skipped)
        : total_(total),
          skipped_(skipped),
          terminal_(::isatty(STDERR_FILENO) == 1),
          start_(std::chrono::steady_clock::now()) {
        if (terminal_) Draw();
    }

    void Made(const fs::path& file) {
        ++made_;
        if (terminal_) {
            Draw();
        } else {
            std::printf("made %s\n", file.string().c_str());
            std::fflush(stdout);
        }
    }

    void Failed(const Failed& failure) {
        failures_.push_back(failure);
        if (terminal_) {
            Draw();
        } else {
            std::printf("failed line %d, %s: %s\n", failure.line, failure.title.c_str(),
                        failure.reason.c_str());
            std::fflush(stdout);
        }
    }

    void Summary(bool interrupted) {
        if (terminal_) std::fputs("\n", stderr);
        const std::size_t notMade = total_ - made_ - failures_.size();
        std::printf("%smade %zu, skipped %zu, failed %zu", interrupted ? "interrupted: " : "", made_,
                    skipped_, failures_.size());
        if (interrupted) std::printf(", not made %zu", notMade);
        std::printf("\n");
        for (const auto& failure : failures_)
            std::printf("  line %d, %s: %s\n", failure.line, failure.title.c_str(), failure.reason.c_str());
        std::fflush(stdout);
    }

    [[nodiscard]] std::size_t FailedCount() const { return failures_.size(); }

private:
    void Draw() const {
        constexpr int kWidth = 30;
        const std::size_t done = made_ + failures_.size();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
        const int filled = total_ == 0 ? kWidth : static_cast<int>(kWidth * done / total_);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kWidth, '-');
        std::string left = "--:--";
        if (rate > 0) left = Clock(static_cast<double>(total_ - done) / rate);
        std::fprintf(stderr, "\r[%s] %zu/%zu  %.1f/s  %s left  ", bar.c_str(), done, total_, rate,
                     left.c_str());
        std::fflush(stderr);
    }

    std::size_t total_;
    std::size_t skipped_;
    std::size_t made_ = 0;
    std::vector<struct Failed> failures_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
};

// The platform the maker runs on, for the length of one command.
struct Engine {
    platform::qt::QtEventLoop& events;
    platform::InternetClient& internet;
    platform::qt::QtHiddenBrowsers browsers;
    platform::qt::QtTimers timers;
};

// Runs the jobs with up to `pages` hidden pages until all have ended or the user interrupts;
// `onResult` hears each. True when interrupted.
bool RunJobs(Engine& engine, std::vector<maker::Job> jobs, int pages,
             const std::function<void(const maker::Result&)>& onResult) {
    QEventLoop loop;
    bool interrupted = false;
    maker::Settings settings;
    settings.pages = pages;
    auto maker = std::make_unique<maker::Maker>(
        maker::Services{engine.browsers, engine.timers, engine.internet, engine.events}, settings, onResult,
        [&loop] { loop.quit(); });
    InterruptWatch watch([&] {
        interrupted = true;
        maker->Cancel();
    });
    for (maker::Job& job : jobs) maker->Add(std::move(job));
    if (maker->Ended() < maker->Added() && !maker->Cancelled()) loop.exec();
    maker.reset();
    // The pages go with their renderers before the command ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return interrupted;
}

maker::Job JobFor(const catalogue::CatalogueEntry& entry, const std::array<std::string, 4>& lines) {
    maker::Job job{entry.address, {}};
    for (std::size_t i = 0; i < lines.size(); ++i) job.lines[i] = FromUtf8(lines[i]);
    return job;
}

int MakeOne(Engine& engine, const maker::CommandOptions& options, const catalogue::CatalogueEntry& entry) {
    std::optional<maker::Result> outcome;
    const bool interrupted = RunJobs(engine, {JobFor(entry, options.lines)}, 1,
                                     [&outcome](const maker::Result& result) { outcome = result; });
    if (interrupted || !outcome) {
        Complain("interrupted: nothing made");
        return kStatusInterrupted;
    }
    const std::string title = Utf8(entry.title);
    if (!outcome->Made()) {
        Complain(title + ": " + maker::Describe(*outcome));
        return kStatusFailed;
    }
    if (options.output && *options.output == "-") {
        const std::string_view bytes = outcome->picture.view();
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
        if (std::fflush(stdout) != 0 || !written) {
            Complain("cannot write the picture to standard output");
            return kStatusFailed;
        }
        return kStatusMade;
    }
    fs::path file = options.output ? fs::path(*options.output)
                                   : fs::path(maker::FileNamePart(title) + ExtensionOf(outcome->picture));
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!WritePicture(folder, file.filename().string(), outcome->picture)) {
        Complain("cannot write " + file.string());
        return kStatusFailed;
    }
    std::printf("made %s\n", file.string().c_str());
    return kStatusMade;
}

int MakeBatch(Engine& engine, const maker::CommandOptions& options,
              const std::vector<maker::BatchLine>& lines,
              const std::vector<catalogue::CatalogueEntry>& entries, const std::vector<std::size_t>& chosen) {
    const fs::path folder(*options.outFolder);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        return BadInput("cannot make the folder " + folder.string() + (error ? ": " + error.message() : ""));
    }

    std::vector<Planned> planned;
    std::vector<maker::Job> jobs;
    std::size_t skipped = 0;
    const int lastLine = lines.back().number;
    for (const maker::BatchLine& line : lines) {
        for (const std::size_t index : chosen) {
            const std::string title = Utf8(entries[index].title);
            const std::string stem = maker::BatchPictureStem(line.number, lastLine, title);
            if (!options.force && AnyPictureExists(folder, stem)) {
                ++skipped;
                continue;
            }
            planned.push_back({line.number, title, stem});
            jobs.push_back(JobFor(entries[index], line.fields));
        }
    }

    Progress progress(planned.size(), skipped);
    const int pages = std::min<int>(options.jobs, static_cast<int>(std::max<std::size_t>(jobs.size(), 1)));
    const bool interrupted = RunJobs(engine, std::move(jobs), pages, [&](const maker::Result& result) {
        const Planned& job = planned[result.job];
        if (!result.Made()) {
            progress.Failed({job.line, job.title, maker::Describe(result)});
            return;
        }
        const std::string name = job.stem + ExtensionOf(result.picture);
        if (!WritePicture(folder, name, result.picture)) {
            progress.Failed({job.line, job.title, "cannot write " + (folder / name).string()});
            return;
        }
        progress.Made(folder / name);
    });
    progress.Summary(interrupted);
    if (interrupted) return kStatusInterrupted;
    return progress.FailedCount() == 0 ? kStatusMade : kStatusFailed;
}

// Without a display of its own: the command never shows a window.
void PrepareHeadlessEngine() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Qt's and the engine's own reports are not for the user of a command; fatal ones end it.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) return;
    std::fprintf(stderr, "plakaru-make: %s\n", qPrintable(message));
    std::_Exit(kStatusFailed);
}

}  // namespace

int RunMake(const std::vector<std::string>& arguments, const Settings& settings) {
    const auto parsed = maker::ParseCommandLine(arguments);
    if (const auto* problem = std::get_if<maker::InputError>(&parsed)) return BadInput(problem->message);
    const maker::CommandOptions& options = std::get<maker::CommandOptions>(parsed);
    if (options.help || arguments.empty()) {
        std::fputs(maker::Usage().data(), arguments.empty() ? stderr : stdout);
        return arguments.empty() ? kStatusBadInput : kStatusMade;
    }

    std::vector<maker::BatchLine> lines;
    if (options.batchFile) {
        const std::optional<std::string> content = ReadWholeFile(*options.batchFile);
        if (!content) return BadInput("cannot read the batch file " + *options.batchFile);
        const auto batch = maker::ParseBatchFile(*content);
        if (const auto* problem = std::get_if<maker::InputError>(&batch))
            return BadInput(*options.batchFile + ": " + problem->message);
        lines = std::get<std::vector<maker::BatchLine>>(batch);
    }

    PrepareHeadlessEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QtMessageHandler previous = qInstallMessageHandler(QuietMessages);
    int qtArgc = 1;
    char programName[] = "plakaru-make";
    char* qtArgv[] = {programName, nullptr};
    QApplication application(qtArgc, qtArgv);
    platform::qt::QtEventLoop events;
    platform::curl::CurlInternetClient internet(events);

    // The same gate as the program's: any version but this one's ends here.
    const Text versionAddress = catalogue::VersionRecordAddress(settings);
    const Text record = Text::FromBytes(web::HttpFetch(internet, events, versionAddress));
    if (record.empty()) {
        Complain("cannot read the version record at " + Utf8(versionAddress));
        return kStatusFailed;
    }
    const catalogue::VersionRecord version = catalogue::ReadVersionRecord(record);
    if (version.version.view() != catalogue::kProgramVersion) {
        std::string message = Utf8(catalogue::ExpiryMessage(version));
        std::fprintf(stderr, "%s\n", message.c_str());
        return kStatusExpired;
    }

    const Text catalogueAddress = catalogue::CatalogueAddress(settings);
    const std::vector<catalogue::CatalogueEntry> entries =
        catalogue::ReadCatalogue(web::HttpFetchText(internet, events, catalogueAddress));
    if (entries.empty()) {
        Complain("cannot read the template catalogue at " + Utf8(catalogueAddress));
        return kStatusFailed;
    }
    std::vector<std::string> titles;
    for (const auto& entry : entries) titles.push_back(Utf8(entry.title));
    if (options.list) {
        for (std::size_t i = 0; i < titles.size(); ++i) std::printf("%zu\t%s\n", i + 1, titles[i].c_str());
        return kStatusMade;
    }

    const std::vector<std::size_t> chosen =
        maker::ResolveTemplates(options.templateChoice, titles, options.batchFile.has_value());
    if (chosen.empty()) return BadInput("no template \"" + options.templateChoice + "\"; --list shows them");

    Engine engine{events, internet, {}, {}};
    const int status = options.batchFile ? MakeBatch(engine, options, lines, entries, chosen)
                                         : MakeOne(engine, options, entries[chosen.front()]);
    qInstallMessageHandler(previous);
    return status;
}

}  // namespace plakaru::make
