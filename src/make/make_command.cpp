#include "make/make_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "app/layouts.h"
#include "app/settings_file.h"
#include "catalogue/catalogue.h"
#include "catalogue/version_check.h"
#include "platform/console.h"
#include "maker/batch_input.h"
#include "make/picture_index.h"
#include "maker/maker.h"
#include "picture/file_name.h"
#include "picture/picture_format.h"
#include "platform/gbk_codec.h"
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

// The program's message boxes, on the console: the text as UTF-8 on standard error, its line
// ends as the console's own.
class ConsoleMessages final : public platform::MessageBoxes {
public:
    void Show(const Text& text, const Text& title) override {
        std::string message = Utf8(title) + ": " + Utf8(text);
        for (std::size_t at = message.find("\r\n"); at != std::string::npos; at = message.find("\r\n", at))
            message.erase(at, 1);
        Complain(message);
    }
};

int BadInput(const std::string& message) {
    Complain(message);
    std::fputs("Try plakaru-make --help.\n", stderr);
    return kStatusBadInput;
}

// Paths come and go as UTF-8 on every system (a plain std::string path would be read in the
// system's own code page on Windows).
fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// The whole stream, or nothing when a read fails (the stream's buffer may report that by
// throwing).
std::optional<std::string> ReadAll(std::istream& in) {
    try {
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return content;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

struct BatchFileRead {
    std::optional<std::string> content;
    std::string problem;  // why there is no content
};

// The batch file's bytes: "-" is standard input; anything but a regular file (a folder, a FIFO
// that might never be written) is refused before it is opened.
BatchFileRead ReadBatchFile(const std::string& path) {
    const std::string cannot = "cannot read the batch file " + path;
    if (path == "-") return {ReadAll(std::cin), cannot};
    std::error_code error;
    const fs::file_type type = fs::status(PathOf(path), error).type();
    if (type == fs::file_type::directory) return {std::nullopt, "the batch file " + path + " is a folder"};
    if (type != fs::file_type::regular && type != fs::file_type::not_found)
        return {std::nullopt, "the batch file " + path + " is not a regular file"};
    std::ifstream file(PathOf(path), std::ios::binary);
    return {file ? ReadAll(file) : std::nullopt, cannot};
}

// Writes the bytes to folder/name so that the name shows the whole file or nothing.
bool WritePicture(CommandPlatform& platform, const fs::path& folder, const std::string& name,
                  const Bytes& picture) {
    return platform.Files().WriteFileReplacing(platform.Folder(Utf8Of(folder)), FromUtf8(name), picture);
}

// The picture's extension, from its bytes; the catalogue's own when the bytes say nothing.
std::string ExtensionOf(const Bytes& picture) {
    return std::string(picture::PictureExtension(picture::SniffPictureFormat(picture)));
}

bool AnyPictureExists(const fs::path& folder, const fs::path& stem) {
    std::error_code error;
    for (const char* extension : {".jpg", ".gif", ".png"}) {
        fs::path file = folder / stem;
        file += extension;
        if (fs::exists(file, error)) return true;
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
    std::array<std::string, 4> lines;
};

// Writes index.tsv into the folder: the pictures made now, after what an earlier run listed.
bool WriteIndex(CommandPlatform& platform, const fs::path& folder, const std::vector<IndexRow>& made) {
    std::ifstream old(folder / kIndexFileName, std::ios::binary);
    const std::string earlier = old ? ReadAll(old).value_or(std::string()) : std::string();
    return WritePicture(platform, folder, kIndexFileName, Bytes(IndexText(earlier, made)));
}

struct Failed {
    int line = 0;
    std::string title;
    std::string reason;
};

// The running count of a batch, shown as a bar on a terminal and as a line per picture elsewhere.
class Progress {
public:
    Progress(std::size_t total, std::size_t skipped, bool terminal)
        : total_(total), skipped_(skipped), terminal_(terminal), start_(std::chrono::steady_clock::now()) {
        if (terminal_) Draw();
    }

    void Made(const fs::path& file) {
        ++made_;
        if (terminal_) {
            Draw();
        } else {
            std::printf("made %s\n", Utf8Of(file).c_str());
            std::fflush(stdout);
        }
    }

    void Failed(const Failed& failure) {
        failures_.push_back(failure);
        if (terminal_) {
            Draw();
        } else {
            std::fprintf(stderr, "failed line %d, %s: %s\n", failure.line, failure.title.c_str(),
                         failure.reason.c_str());
            std::fflush(stderr);
        }
    }

    // On standard error, with the failures: standard output carries the made pictures only.
    void Summary(bool interrupted) {
        if (terminal_) std::fputs("\n", stderr);
        const std::size_t notMade = total_ - made_ - failures_.size();
        std::fprintf(stderr, "%smade %zu, skipped %zu, failed %zu", interrupted ? "interrupted: " : "", made_,
                     skipped_, failures_.size());
        if (interrupted) std::fprintf(stderr, ", not made %zu", notMade);
        std::fputs("\n", stderr);
        for (const auto& failure : failures_)
            std::fprintf(stderr, "  line %d, %s: %s\n", failure.line, failure.title.c_str(),
                         failure.reason.c_str());
        std::fflush(stderr);
    }

    [[nodiscard]] std::size_t FailedCount() const { return failures_.size(); }

private:
    // One line, redrawn in place: within the terminal's width (less one column, so that the
    // cursor never wraps), the bar shortened first and the counts cut last.
    void Draw() const {
        constexpr std::size_t kLongestBar = 30;
        constexpr std::size_t kShortestBar = 5;
        const std::size_t done = made_ + failures_.size();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
        std::string left = "--:--";
        if (rate > 0) left = Clock(static_cast<double>(total_ - done) / rate);
        char counts[128];
        std::snprintf(counts, sizeof counts, "%zu/%zu  %.1f/s  %s left", done, total_, rate, left.c_str());
        const std::size_t columns = static_cast<std::size_t>(std::max(columns_, 0));
        const std::size_t room = columns > 0 ? columns - 1 : 80;
        std::string line = counts;
        const std::size_t barRoom = room > line.size() + 3 ? room - line.size() - 3 : 0;
        const std::size_t barWidth = std::min(kLongestBar, barRoom);
        if (barWidth >= kShortestBar) {
            std::string bar(total_ == 0 ? barWidth : barWidth * done / total_, '#');
            bar.resize(barWidth, '-');
            line = "[" + bar + "] " + line;
        }
        if (line.size() > room) line.resize(room);
        // Blanks over what a longer earlier line left.
        std::fprintf(stderr, "\r%-*s", static_cast<int>(std::min(room, drawn_)), line.c_str());
        drawn_ = std::max(drawn_, line.size());
        std::fflush(stderr);
    }

    int columns_ = StandardErrorColumns();
    mutable std::size_t drawn_ = 0;  // the longest line drawn so far
    std::size_t total_;
    std::size_t skipped_;
    std::size_t made_ = 0;
    std::vector<struct Failed> failures_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
};

// Runs the jobs with up to `pages` hidden pages until all have ended or the user interrupts;
// `onResult` hears each. True when interrupted.
bool RunJobs(CommandPlatform& platform, std::vector<maker::Job> jobs, int pages,
             const std::function<void(const maker::Result&)>& onResult) {
    bool interrupted = false;
    maker::Settings settings;
    settings.pages = pages;
    auto maker = std::make_unique<maker::Maker>(
        maker::Services{platform.Browsers(), platform.Timers(), platform.Downloads()},
        settings, onResult, [&platform] { platform.Stop(); });
    for (maker::Job& job : jobs) maker->Add(std::move(job));
    if (maker->Ended() < maker->Added() && !maker->Cancelled()) {
        platform.RunUntilStopped([&] {
            interrupted = true;
            maker->Cancel();
        });
    }
    maker.reset();
    platform.LetPagesGo();
    return interrupted;
}

maker::Job JobFor(const catalogue::CatalogueEntry& entry, const std::array<std::string, 4>& lines) {
    maker::Job job{entry.address, {}};
    for (std::size_t i = 0; i < lines.size(); ++i) job.lines[i] = FromUtf8(lines[i]);
    return job;
}

int MakeOne(CommandPlatform& platform, const maker::CommandOptions& options,
            const catalogue::CatalogueEntry& entry) {
    std::optional<maker::Result> outcome;
    const bool interrupted = RunJobs(platform, {JobFor(entry, options.lines)}, 1,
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
    fs::path file = PathOf(options.output ? *options.output
                                          : Utf8(picture::FittedFileName(entry.title)) + ExtensionOf(outcome->picture));
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!WritePicture(platform, folder, Utf8Of(file.filename()), outcome->picture)) {
        Complain("cannot write " + Utf8Of(file));
        return kStatusFailed;
    }
    std::printf("made %s\n", Utf8Of(file).c_str());
    return kStatusMade;
}

int MakeBatch(CommandPlatform& platform, const maker::CommandOptions& options,
              const std::vector<maker::BatchLine>& lines,
              const std::vector<catalogue::CatalogueEntry>& entries, const std::vector<std::size_t>& chosen) {
    const fs::path folder = PathOf(*options.outFolder);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        return BadInput("cannot make the folder " + Utf8Of(folder) + (error ? ": " + error.message() : ""));
    }
    // A run killed half-way through a write (a second Ctrl+C) left its temporary file here.
    platform.Files().RemoveLeftoverTemporaryFiles(platform.Folder(Utf8Of(folder)));

    std::vector<Planned> planned;
    std::vector<maker::Job> jobs;
    std::size_t skipped = 0;
    for (const maker::BatchLine& line : lines) {
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            const std::size_t index = chosen[k];
            const std::string title = Utf8(entries[index].title);
            const int sameTitleIndex = static_cast<int>(
                std::count_if(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(k),
                              [&](std::size_t earlier) { return entries[earlier].title == entries[index].title; }));
            const std::string stem =
                Utf8(maker::BatchPictureStem(line.number, entries[index].title, sameTitleIndex, line.fields));
            if (!options.force && AnyPictureExists(folder, PathOf(stem))) {
                ++skipped;
                continue;
            }
            planned.push_back({line.number, title, stem, line.fields});
            jobs.push_back(JobFor(entries[index], line.fields));
        }
    }

    Progress progress(planned.size(), skipped, platform.ErrorIsTerminal());
    const int pages = std::min<int>(options.jobs, static_cast<int>(std::max<std::size_t>(jobs.size(), 1)));
    std::vector<IndexRow> index;
    const bool interrupted = RunJobs(platform, std::move(jobs), pages, [&](const maker::Result& result) {
        const Planned& job = planned[result.job];
        if (!result.Made()) {
            progress.Failed({job.line, job.title, maker::Describe(result)});
            return;
        }
        const std::string name = job.stem + ExtensionOf(result.picture);
        if (!WritePicture(platform, folder, name, result.picture)) {
            progress.Failed({job.line, job.title, "cannot write " + Utf8Of(folder / PathOf(name))});
            return;
        }
        progress.Made(folder / PathOf(name));
        index.push_back({name, job.title, job.lines});
    });
    if (!index.empty() && !WriteIndex(platform, folder, index))
        Complain("cannot write " + Utf8Of(folder / kIndexFileName));
    progress.Summary(interrupted);
    if (interrupted) return kStatusInterrupted;
    return progress.FailedCount() == 0 ? kStatusMade : kStatusFailed;
}

}  // namespace

int RunMake(const std::vector<std::string>& arguments, const Settings& compiled,
            const CommandPlatformMaker& makePlatform, const SettingsFileFinder& findSettingsFile) {
    if (arguments.empty()) {
        std::fputs(maker::ShortUsage().data(), stderr);
        return kStatusBadInput;
    }
    const auto parsed = maker::ParseCommandLine(arguments);
    if (const auto* problem = std::get_if<maker::InputError>(&parsed)) return BadInput(problem->message);
    const maker::CommandOptions& options = std::get<maker::CommandOptions>(parsed);
    if (options.help) {
        std::fputs(maker::Usage().data(), stdout);
        return kStatusMade;
    }

    if (options.output && *options.output == "-" && StandardOutputIsTerminal())
        return BadInput("-o - writes the picture's bytes to standard output, which is a terminal here; "
                        "send it to a file or a pipe");

    std::vector<maker::BatchLine> lines;
    if (options.batchFile) {
        const BatchFileRead read = ReadBatchFile(*options.batchFile);
        if (!read.content) return BadInput(read.problem);
        const auto batch = maker::ParseBatchFile(*read.content);
        if (const auto* problem = std::get_if<maker::InputError>(&batch))
            return BadInput(*options.batchFile + ": " + problem->message);
        lines = std::get<std::vector<maker::BatchLine>>(batch);
    }

    ConsoleMessages console;
    const Settings settings =
        findSettingsFile ? app::SettingsForRun(compiled, findSettingsFile(), console) : compiled;

    const std::unique_ptr<CommandPlatform> platform = makePlatform();
    platform::EventLoop& events = platform->Events();
    platform::InternetClient& internet = platform->Internet();

    // The same gate as the program's: any version but this one's ends here.
    const Text versionAddress = catalogue::VersionRecordAddress(settings);
    const catalogue::VersionAnswer answer = catalogue::FetchVersionRecord(internet, events, versionAddress);
    if (!answer.page) {
        Complain("cannot read the version record at " + Utf8(versionAddress) +
                 (answer.errorStatus != 0 ? " (HTTP " + std::to_string(answer.errorStatus) + ")" : ""));
        return kStatusFailed;
    }
    const catalogue::VersionRecord version = catalogue::ReadVersionRecord(*answer.page);
    if (version.version.view() != app::kProgramVersion) {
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

    return options.batchFile ? MakeBatch(*platform, options, lines, entries, chosen)
                             : MakeOne(*platform, options, entries[chosen.front()]);
}

}  // namespace plakaru::make
