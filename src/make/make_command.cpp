#include "make/make_command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>

#include "app/layouts.h"
#include "app/settings_file.h"
#include "catalogue/catalogue.h"
#include "catalogue/version_check.h"
#include "make/message_catalogue.h"
#include "make/picture_index.h"
#include "maker/batch_input.h"
#include "maker/maker.h"
#include "picture/file_name.h"
#include "picture/picture_format.h"
#include "platform/console.h"
#include "platform/gbk_codec.h"
#include "web/http_fetch.h"

namespace plakaru::make {

namespace {

namespace fs = std::filesystem;
using maker::Message;
using maker::Msg;

std::string Utf8(const Text& text) {
    return platform::GbkToUtf8(text.view());
}

Text FromUtf8(const std::string& text) {
    return Text(platform::Utf8ToGbk(text));
}

std::string Number(std::size_t number) {
    return std::to_string(number);
}

// The system's words for an errno value.
std::string SystemReason(int error) {
    return std::generic_category().message(error);
}

// What the command says, in the user's language, on standard error.
class Say {
public:
    explicit Say(bool chinese)
        : catalogue_(chinese ? MessageCatalogue(ChineseCatalogueBytes()) : MessageCatalogue()) {}

    [[nodiscard]] std::string operator()(const Message& message) const { return catalogue_(message); }

    // One line, after the command's name.
    void Complain(const Message& message) const { Complain(catalogue_(message)); }
    void Complain(const std::string& text) const { WriteError("plakaru-make: " + text + "\n"); }
    // A line of its own, as it stands.
    void Line(const Message& message) const { WriteError(catalogue_(message) + "\n"); }

    int BadInput(const maker::InputError& problem) const {
        Complain(problem.message);
        if (problem.usage) Line(Msg("Try plakaru-make --help."));
        return kStatusBadInput;
    }

private:
    MessageCatalogue catalogue_;
};

// The program's message boxes, on the console: the text on standard error, its line ends as
// the console's own.
class ConsoleMessages final : public platform::MessageBoxes {
public:
    explicit ConsoleMessages(const Say& say) : say_(say) {}
    void Show(const Text& text, const Text& title) override {
        std::string message = Utf8(title) + ": " + Utf8(text);
        for (std::size_t at = message.find("\r\n"); at != std::string::npos; at = message.find("\r\n", at))
            message.erase(at, 1);
        say_.Complain(message);
    }

private:
    const Say& say_;
};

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
    Message problem;  // why there is no content
};

Message CannotRead(const std::string& path, int error) {
    if (error == 0) return Msg("cannot read the batch file %s", path);
    return Msg("cannot read the batch file %s: %s", path, SystemReason(error));
}

// The batch file's bytes: "-" is standard input; anything but a regular file (a folder, a FIFO
// that might never be written) is refused before it is opened.
BatchFileRead ReadBatchFile(const std::string& path) {
    if (path == "-") {
        errno = 0;
        std::optional<std::string> content = ReadAll(std::cin);
        return {std::move(content), Msg("cannot read the batch file from standard input")};
    }
    std::error_code error;
    const fs::file_type type = fs::status(PathOf(path), error).type();
    if (type == fs::file_type::directory) return {std::nullopt, Msg("the batch file %s is a folder", path)};
    if (type == fs::file_type::not_found || type == fs::file_type::none)
        return {std::nullopt, CannotRead(path, error.value())};
    if (type != fs::file_type::regular)
        return {std::nullopt, Msg("the batch file %s is not a regular file", path)};
    errno = 0;
    std::ifstream file(PathOf(path), std::ios::binary);
    if (!file) return {std::nullopt, CannotRead(path, errno)};
    std::optional<std::string> content = ReadAll(file);
    return {std::move(content), CannotRead(path, errno)};
}

// Why a write into the folder failed, in the system's words.
Message CannotWrite(const platform::FileFault& fault, const fs::path& file) {
    const std::string reason = Utf8(fault.systemMessage);
    if (reason.empty()) return Msg("cannot write %s", Utf8Of(file));
    return Msg("cannot write %s: %s", Utf8Of(file), reason);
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

// The columns a UTF-8 text takes on a terminal: one a character, two for the wide characters
// of Chinese (three-byte and four-byte sequences).
std::size_t Columns(std::string_view utf8) {
    std::size_t columns = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 || (byte >= 0xC0 && byte < 0xE0)) columns += 1;
        if (byte >= 0xE0) columns += 2;
    }
    return columns;
}

// The text cut to at most `room` columns, never inside a character.
std::string FitColumns(std::string_view utf8, std::size_t room) {
    std::size_t end = 0;
    while (end < utf8.size()) {
        std::size_t next = end + 1;
        while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) ++next;
        if (Columns(utf8.substr(0, next)) > room) break;
        end = next;
    }
    return std::string(utf8.substr(0, end));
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
    return platform.Files().WriteFileReplacing(platform.Folder(Utf8Of(folder)), FromUtf8(kIndexFileName),
                                               Bytes(IndexText(earlier, made)));
}

struct Failed {
    std::size_t job = 0;  // in the batch's order: by line, then by template
    int line = 0;
    std::string title;
    std::string reason;  // in the user's language
};

// How a batch ended.
enum class Ending { Finished, Interrupted, DiskFull };

// The running count of a batch, shown as a bar on a terminal and as a line per picture elsewhere.
class Progress {
public:
    Progress(const Say& say, std::size_t total, std::size_t skipped, bool terminal)
        : say_(say),
          total_(total),
          skipped_(skipped),
          terminal_(terminal),
          start_(std::chrono::steady_clock::now()) {
        if (terminal_) Draw();
    }

    void Made(const fs::path& file) {
        ++made_;
        if (terminal_) {
            Draw();
        } else {
            WriteOutput("made " + Utf8Of(file) + "\n");
        }
    }

    void Failed(Failed failure) {
        if (!terminal_)
            say_.Line(Msg("failed line %s, %s: %s", Number(failure.line), failure.title, failure.reason));
        failures_.push_back(std::move(failure));
        if (terminal_) Draw();
    }

    // On standard error, with the failures in the batch's order: standard output carries the
    // made pictures only. What ended the batch early says how to go on.
    void Summary(Ending ending, const fs::path& folder) {
        if (terminal_) WriteError("\n");
        const std::string made = Number(made_);
        const std::string skipped = Number(skipped_);
        const std::string failed = Number(failures_.size());
        const std::string notMade = Number(total_ - made_ - failures_.size());
        switch (ending) {
            case Ending::Finished:
                say_.Line(Msg("made %s, skipped %s, failed %s", made, skipped, failed));
                break;
            case Ending::Interrupted:
                say_.Line(Msg("interrupted: made %s, skipped %s, failed %s, not made %s", made, skipped,
                              failed, notMade));
                break;
            case Ending::DiskFull:
                say_.Line(Msg("stopped, no space left: made %s, skipped %s, failed %s, not made %s", made,
                              skipped, failed, notMade));
                break;
        }
        std::stable_sort(failures_.begin(), failures_.end(),
                         [](const struct Failed& a, const struct Failed& b) { return a.job < b.job; });
        for (const auto& failure : failures_)
            say_.Line(Msg("  line %s, %s: %s", Number(failure.line), failure.title, failure.reason));
        if (ending == Ending::Interrupted)
            say_.Line(
                Msg("Run the same command again to make the rest: the pictures already made are skipped."));
        if (ending == Ending::DiskFull)
            say_.Line(
                Msg("Free some space in %s, then run the same command again: the pictures already made are "
                    "skipped.",
                    Utf8Of(folder)));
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
        char counts[64];
        std::snprintf(counts, sizeof counts, "%zu/%zu  %.1f/s  ", done, total_, rate);
        const std::size_t columns = static_cast<std::size_t>(std::max(columns_, 0));
        const std::size_t room = columns > 0 ? columns - 1 : 80;
        std::string line = counts + say_(Msg("%s left", left));
        const std::size_t barRoom = room > Columns(line) + 3 ? room - Columns(line) - 3 : 0;
        const std::size_t barWidth = std::min(kLongestBar, barRoom);
        if (barWidth >= kShortestBar) {
            std::string bar(total_ == 0 ? barWidth : barWidth * done / total_, '#');
            bar.resize(barWidth, '-');
            line = "[" + bar + "] " + line;
        }
        line = FitColumns(line, room);
        // Blanks over what a longer earlier line left.
        const std::size_t shown = Columns(line);
        WriteError("\r" + line +
                   std::string(drawn_ > shown ? std::min(room, drawn_) - std::min(room, shown) : 0, ' '));
        drawn_ = std::max(drawn_, shown);
    }

    const Say& say_;
    int columns_ = StandardErrorColumns();
    mutable std::size_t drawn_ = 0;  // the widest line drawn so far
    std::size_t total_;
    std::size_t skipped_;
    std::size_t made_ = 0;
    std::vector<struct Failed> failures_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
};

// Runs the jobs with up to `pages` hidden pages until all have ended, `onResult` says to stop
// (false), or the user interrupts; `onResult` hears each job as it ends.
Ending RunJobs(CommandPlatform& platform, std::vector<maker::Job> jobs, int pages,
               const std::function<bool(const maker::Result&)>& onResult) {
    Ending ending = Ending::Finished;
    maker::Settings settings;
    settings.pages = pages;
    std::unique_ptr<maker::Maker> maker;
    maker = std::make_unique<maker::Maker>(
        maker::Services{platform.Browsers(), platform.Timers(), platform.Downloads()}, settings,
        [&](const maker::Result& result) {
            if (!onResult(result)) {
                ending = Ending::DiskFull;
                maker->Cancel();
            }
        },
        [&platform] { platform.Stop(); });
    for (maker::Job& job : jobs) maker->Add(std::move(job));
    if (maker->Ended() < maker->Added() && !maker->Cancelled()) {
        platform.RunUntilStopped([&] {
            ending = Ending::Interrupted;
            maker->Cancel();
        });
    }
    maker.reset();
    platform.LetPagesGo();
    return ending;
}

maker::Job JobFor(const catalogue::CatalogueEntry& entry, const std::array<std::string, 4>& lines) {
    maker::Job job{entry.address, {}};
    for (std::size_t i = 0; i < lines.size(); ++i) job.lines[i] = FromUtf8(lines[i]);
    return job;
}

Message NoAddress(std::size_t index) {
    return Msg("catalogue line %s has no address", Number(index + 1));
}

int WriteToStandardOutput(const Say& say, const Bytes& picture) {
    const std::string_view bytes = picture.view();
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (std::fflush(stdout) != 0 || !written) {
        if (errno == 0) {
            say.Complain(Msg("cannot write the picture to standard output"));
        } else {
            say.Complain(Msg("cannot write the picture to standard output: %s", SystemReason(errno)));
        }
        return kStatusFailed;
    }
    return kStatusMade;
}

// Saves the one picture: to -o's file, replacing it, or under the template's title next to
// the pictures there, as 保存 names them.
int SaveOne(CommandPlatform& platform, const Say& say, const std::optional<std::string>& output,
            const catalogue::CatalogueEntry& entry, const Bytes& picture) {
    fs::path file;
    bool written = false;
    platform::FileFault fault;
    if (output) {
        file = PathOf(*output);
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
        written = platform.Files().WriteFileReplacing(platform.Folder(Utf8Of(folder)),
                                                      FromUtf8(Utf8Of(file.filename())), picture);
        if (!written) fault = platform.Files().LastWriteFailure();
    } else {
        const Text stem = picture::FittedFileName(entry.title);
        const std::string extension = ExtensionOf(picture);
        const picture::KeptPicture kept =
            picture::WriteKeepingOthers(platform.Files(), platform.Folder("."), stem, extension, picture);
        written = kept.outcome != platform::Files::NewFile::Failed;
        fault = kept.fault;
        file = PathOf(Utf8(written ? kept.name : stem + std::string_view(extension)));
    }
    if (!written) {
        say.Complain(CannotWrite(fault, file));
        return kStatusFailed;
    }
    WriteOutput("made " + Utf8Of(file) + "\n");
    return kStatusMade;
}

int MakeOne(CommandPlatform& platform, const Say& say, const maker::CommandOptions& options,
            const catalogue::CatalogueEntry& entry) {
    std::optional<maker::Result> outcome;
    const Ending ending =
        RunJobs(platform, {JobFor(entry, options.lines)}, 1, [&outcome](const maker::Result& result) {
            outcome = result;
            return true;
        });
    if (ending == Ending::Interrupted || !outcome) {
        say.Complain(Msg("interrupted: nothing made"));
        return kStatusInterrupted;
    }
    if (!outcome->Made()) {
        say.Complain(Msg("%s: %s", Utf8(entry.title), say(maker::Describe(*outcome))));
        return kStatusFailed;
    }
    if (options.output && *options.output == "-") return WriteToStandardOutput(say, outcome->picture);
    return SaveOne(platform, say, options.output, entry, outcome->picture);
}

int MakeBatch(CommandPlatform& platform, const Say& say, const maker::CommandOptions& options,
              const std::vector<maker::BatchLine>& lines,
              const std::vector<catalogue::CatalogueEntry>& entries, const std::vector<std::size_t>& chosen) {
    const fs::path folder = PathOf(*options.outFolder);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        say.Complain(Msg("cannot make the folder %s: %s", Utf8Of(folder), error.message()));
        return kStatusBadInput;
    }
    if (!fs::is_directory(folder, error)) {
        say.Complain(Msg("cannot make the folder %s: it is not a folder", Utf8Of(folder)));
        return kStatusBadInput;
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
            const int sameTitleIndex = static_cast<int>(std::count_if(
                chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(k),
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

    Progress progress(say, planned.size(), skipped, platform.ErrorIsTerminal());
    const int pages = std::min<int>(options.jobs, static_cast<int>(std::max<std::size_t>(jobs.size(), 1)));
    std::vector<IndexRow> index;
    const Ending ending = RunJobs(platform, std::move(jobs), pages, [&](const maker::Result& result) {
        const Planned& job = planned[result.job];
        if (!result.Made()) {
            progress.Failed({result.job, job.line, job.title, say(maker::Describe(result))});
            return true;
        }
        const std::string name = job.stem + ExtensionOf(result.picture);
        if (!platform.Files().WriteFileReplacing(platform.Folder(Utf8Of(folder)), FromUtf8(name),
                                                 result.picture)) {
            const platform::FileFault fault = platform.Files().LastWriteFailure();
            progress.Failed(
                {result.job, job.line, job.title, say(CannotWrite(fault, folder / PathOf(name)))});
            // Every picture after this one would fail the same way.
            return fault.kind != platform::FileFault::Kind::NoSpace;
        }
        progress.Made(folder / PathOf(name));
        index.push_back({name, job.title, job.lines});
        return true;
    });
    if (!index.empty() && !WriteIndex(platform, folder, index))
        say.Complain(CannotWrite(platform.Files().LastWriteFailure(), folder / kIndexFileName));
    progress.Summary(ending, folder);
    if (ending == Ending::Interrupted) return kStatusInterrupted;
    return progress.FailedCount() == 0 ? kStatusMade : kStatusFailed;
}

// The templates the choice names that have a page to make pictures on. A chosen template
// without an address ends the command; with "all", such a row of the catalogue is named and
// left out.
std::optional<std::vector<std::size_t>> WithAddresses(const Say& say, const std::vector<std::size_t>& chosen,
                                                      const std::vector<catalogue::CatalogueEntry>& entries,
                                                      bool all) {
    std::vector<std::size_t> kept;
    for (const std::size_t index : chosen) {
        if (!entries[index].address.empty()) {
            kept.push_back(index);
        } else if (all) {
            say.Line(Msg("%s; its pictures are not made", say(NoAddress(index))));
        } else {
            say.Complain(NoAddress(index));
            return std::nullopt;
        }
    }
    return kept;
}

}  // namespace

int RunMake(const std::vector<std::string>& arguments, const Settings& compiled,
            const CommandPlatformMaker& makePlatform, const SettingsFileFinder& findSettingsFile) {
    UseTheUsersLanguageForSystemMessages();
    const Say say(UserReadsChinese());
    if (arguments.empty()) {
        WriteError(say(maker::ShortUsage()));
        return kStatusBadInput;
    }
    const auto parsed = maker::ParseCommandLine(arguments);
    if (const auto* problem = std::get_if<maker::InputError>(&parsed)) return say.BadInput(*problem);
    const maker::CommandOptions& options = std::get<maker::CommandOptions>(parsed);
    if (options.help) {
        WriteOutput(say(maker::Usage()));
        return kStatusMade;
    }

    if (options.output && *options.output == "-" && StandardOutputIsTerminal()) {
        return say.BadInput(
            {Msg("-o - writes the picture's bytes to standard output, which is a terminal here; "
                 "send it to a file or a pipe")});
    }

    std::vector<maker::BatchLine> lines;
    if (options.batchFile) {
        const BatchFileRead read = ReadBatchFile(*options.batchFile);
        if (!read.content) return say.BadInput({read.problem});
        const auto batch = maker::ParseBatchFile(*read.content);
        if (const auto* problem = std::get_if<maker::InputError>(&batch))
            return say.BadInput({Msg("%s: %s", *options.batchFile, say(problem->message))});
        lines = std::get<std::vector<maker::BatchLine>>(batch);
    }

    ConsoleMessages console(say);
    const Settings settings =
        findSettingsFile ? app::SettingsForRun(compiled, findSettingsFile(), console) : compiled;

    MadeCommandPlatform made = makePlatform();
    if (const auto* refusal = std::get_if<RootWithSandbox>(&made)) {
        say.Complain(
            Msg("the browser engine does not run as root with its sandbox on. Run plakaru-make as an "
                "ordinary user, or, where only root can run it (a container), with %s=1 to switch the "
                "sandbox off.",
                refusal->sandboxVariable));
        return kStatusFailed;
    }
    const std::unique_ptr<CommandPlatform> platform =
        std::move(std::get<std::unique_ptr<CommandPlatform>>(made));
    platform::EventLoop& events = platform->Events();
    platform::InternetClient& internet = platform->Internet();

    // The same gate as the program's: any version but this one's ends here.
    const Text versionAddress = catalogue::VersionRecordAddress(settings);
    const catalogue::VersionAnswer answer = catalogue::FetchVersionRecord(internet, events, versionAddress);
    if (!answer.page) {
        if (answer.errorStatus != 0) {
            say.Complain(Msg("cannot read the version record at %s (HTTP %s)", Utf8(versionAddress),
                             std::to_string(answer.errorStatus)));
        } else {
            say.Complain(Msg("cannot read the version record at %s", Utf8(versionAddress)));
        }
        return kStatusFailed;
    }
    const catalogue::VersionRecord version = catalogue::ReadVersionRecord(*answer.page);
    if (version.version.view() != app::kProgramVersion) {
        WriteError(Utf8(catalogue::ExpiryMessage(version)) + "\n");
        return kStatusExpired;
    }

    const Text catalogueAddress = catalogue::CatalogueAddress(settings);
    const std::vector<catalogue::CatalogueEntry> entries =
        catalogue::ReadCatalogue(web::HttpFetchText(internet, events, catalogueAddress));
    if (entries.empty()) {
        say.Complain(Msg("cannot read the template catalogue at %s", Utf8(catalogueAddress)));
        return kStatusFailed;
    }
    std::vector<std::string> titles;
    for (const auto& entry : entries) titles.push_back(Utf8(entry.title));
    if (options.list) {
        std::string list;
        for (std::size_t i = 0; i < titles.size(); ++i) list += Number(i + 1) + "\t" + titles[i] + "\n";
        WriteOutput(list);
        return kStatusMade;
    }

    const std::vector<std::size_t> chosen =
        maker::ResolveTemplates(options.templateChoice, titles, options.batchFile.has_value());
    if (chosen.empty()) {
        say.Complain(Msg("no template \"%s\"; --list shows them", options.templateChoice));
        return kStatusBadInput;
    }
    const std::optional<std::vector<std::size_t>> usable =
        WithAddresses(say, chosen, entries, options.templateChoice == "all");
    if (!usable) return kStatusFailed;

    return options.batchFile ? MakeBatch(*platform, say, options, lines, entries, *usable)
                             : MakeOne(*platform, say, options, entries[usable->front()]);
}

}  // namespace plakaru::make
