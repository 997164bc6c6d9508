#pragma once
// Recording fakes of the platform services, and a bundle that hands handlers a Context.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_form.h"
#include "fakes/fake_hidden_browsers.h"
#include "platform/context.h"
#include "platform/downloads.h"

namespace plakaru::fakes {

class FakeClock : public platform::Clock {
public:
    [[nodiscard]] std::chrono::steady_clock::time_point Now() const override { return now; }
    void Advance(std::chrono::nanoseconds by) { now += by; }
    std::chrono::steady_clock::time_point now{};
};

// Events are queued actions; ProcessPendingEvents runs what is queued, each action taking
// `eventCost` of clock time. A timer is due at a fixed moment of the clock; waiting on it
// advances the clock to that moment unless events are queued and it is not due yet. The time of
// each pass on the clock adds to TimeInPasses.
class FakeEventLoop : public platform::EventLoop {
public:
    explicit FakeEventLoop(FakeClock& clock) : clock_(clock) {}

    void Post(std::function<void()> action) { queue_.push_back(std::move(action)); }
    [[nodiscard]] bool HasPending() const { return !queue_.empty(); }

    int processCalls = 0;
    bool failTimers = false;                 // CreateWaitableTimer gives null
    bool failWaits = false;                  // WaitForTimerOrInput reports a failure
    std::chrono::milliseconds eventCost{0};  // clock time each dispatched event takes

    void ProcessPendingEvents() override;
    std::unique_ptr<platform::WaitableTimer> CreateWaitableTimer() override;
    platform::WaitResult WaitForTimerOrInput(platform::WaitableTimer& timer) override;
    void WaitForInput(std::chrono::milliseconds limit) override;
    int Run() override;
    void Quit(int status) override;
    [[nodiscard]] bool Ending() const override { return ending_; }
    [[nodiscard]] int Status() const { return status_; }

private:
    FakeClock& clock_;
    std::deque<std::function<void()>> queue_;
    bool ending_ = false;
    int status_ = 0;
};

class FakeMessageBoxes : public platform::MessageBoxes {
public:
    struct Shown {
        Text text;
        Text title;
    };
    std::vector<Shown> shown;
    std::function<void(const Shown&)> onShow;  // runs while the box is "open"

    void Show(const Text& text, const Text& title) override {
        shown.push_back({text, title});
        if (onShow) onShow(shown.back());
    }
};

class FakeFiles : public platform::Files {
public:
    std::optional<std::string> folder = "/opt/plakaru";  // absent: the program's path is unknown
    std::map<std::string, Bytes> files;                  // folder + "/" + name -> content
    bool failWrites = false;
    // What a failing write reports; a refusing folder reports no permission.
    platform::FileFault writeFault{platform::FileFault::Kind::Other, Text("Input/output error")};
    std::set<std::string> refusingFolders;  // they turn new files away
    // The user's pictures folder; absent: no folder can be made in it.
    std::optional<std::string> picturesFolder = "/home/me/Pictures";
    std::vector<std::string> madeFolders;  // every subfolder asked for, in order

    [[nodiscard]] bool RefusesNewFiles(const platform::NativeFolder& in) const override {
        return refusingFolders.contains(in.native);
    }
    std::optional<platform::NativeFolder> MakePicturesSubfolder(const Text& name) override {
        madeFolders.push_back(name.str());
        if (!picturesFolder) return std::nullopt;
        return platform::NativeFolder{*picturesFolder + "/" + name.str()};
    }
    [[nodiscard]] Text FolderDisplayName(const platform::NativeFolder& in) const override {
        return Text(in.native);
    }
    // The file system's naming rules; unset: every name passes. A refused name writes nothing.
    std::function<bool(const Text&)> acceptsName;

    [[nodiscard]] std::optional<platform::NativeFolder> ProgramFolder() const override {
        if (!folder) return std::nullopt;
        return platform::NativeFolder{*folder};
    }
    bool WriteFileReplacing(const platform::NativeFolder& in, const Text& name,
                            const Bytes& content) override {
        if (failWrites || refusingFolders.contains(in.native) || !AcceptsFileName(name)) return false;
        files[in.native + "/" + name.str()] = content;
        lastUsed[in.native + "/" + name.str()] = ++tick;
        return true;
    }
    NewFileResult WriteNewFile(const platform::NativeFolder& in, const Text& name,
                               const Bytes& content) override {
        if (refusingFolders.contains(in.native))
            return {NewFile::Failed, {platform::FileFault::Kind::NoPermission, Text("Permission denied")}};
        if (failWrites) return {NewFile::Failed, writeFault};
        if (!AcceptsFileName(name)) return {};
        const auto [file, made] = files.try_emplace(in.native + "/" + name.str(), content);
        if (made) return {NewFile::Written, {}};
        return {file->second == content ? NewFile::SameContent : NewFile::OtherContent, {}};
    }
    [[nodiscard]] bool AcceptsFileName(const Text& name) const override {
        return !acceptsName || acceptsName(name);
    }

    // As a store of files by name: each write and each MarkUsed is one tick later than the last.
    std::map<std::string, std::int64_t> lastUsed;  // folder + "/" + name -> tick
    std::int64_t tick = 0;
    [[nodiscard]] std::vector<StoredFile> ListFiles(const platform::NativeFolder& in) const override {
        std::vector<StoredFile> found;
        const std::string prefix = in.native + "/";
        for (const auto& [path, content] : files) {
            if (!path.starts_with(prefix) || path.find('/', prefix.size()) != std::string::npos) continue;
            const auto used = lastUsed.find(path);
            found.push_back({Text(path.substr(prefix.size())), content.size(),
                             used != lastUsed.end() ? used->second : 0});
        }
        return found;
    }
    [[nodiscard]] std::optional<Bytes> ReadFile(const platform::NativeFolder& in, const Text& name,
                                                std::size_t maxBytes) const override {
        const auto found = files.find(in.native + "/" + name.str());
        if (found == files.end() || found->second.size() > maxBytes) return std::nullopt;
        return found->second;
    }
    bool RemoveFile(const platform::NativeFolder& in, const Text& name) override {
        lastUsed.erase(in.native + "/" + name.str());
        return files.erase(in.native + "/" + name.str()) > 0;
    }
    void MarkUsed(const platform::NativeFolder& in, const Text& name) override {
        lastUsed[in.native + "/" + name.str()] = ++tick;
    }
    bool MakeFolder(const platform::NativeFolder&) override { return !failWrites; }
};

// Records every name offered and answers with the path `answer`, split at its last "/" into
// folder and name (empty: the user cancels).
class FakeFileDialogs : public platform::FileDialogs {
public:
    std::vector<Text> offered;
    std::optional<Text> answer;

    std::optional<platform::SaveTarget> AskSavePath(const Text& suggestedName) override {
        offered.push_back(suggestedName);
        if (!answer) return std::nullopt;
        const std::string path = answer->str();
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) return platform::SaveTarget{{}, *answer};
        return platform::SaveTarget{{path.substr(0, slash)}, Text(path.substr(slash + 1))};
    }
};

class FakePageDriver : public platform::PageDriver {
public:
    std::vector<std::string> calls;  // e.g. "SetInputValue Id==text1 <text>"
    Text imageSrc;                   // what GetImageSrc answers
    std::function<void()> onClick;   // runs inside ClickImage

    platform::AttachResult Attach(platform::NativeHandle browser) override {
        calls.push_back(browser ? "Attach" : "Attach 0");
        return {browser != 0, {}};
    }
    bool SetInputValue(const Text& locator, const Text& value) override {
        calls.push_back("SetInputValue " + locator.str() + " " + value.str());
        return true;
    }
    bool ClickImage(const Text& locator) override {
        calls.push_back("ClickImage " + locator.str());
        if (onClick) onClick();
        return true;
    }
    Text GetImageSrc(const Text& locator) override {
        calls.push_back("GetImageSrc " + locator.str());
        return imageSrc;
    }
};

class FakeModuleLoader : public platform::ModuleLoader {
public:
    std::vector<std::string> calls;
    std::uintptr_t exportAddress = 0;

    bool Load(const Bytes& image) override {
        calls.push_back("Load " + std::to_string(image.size()));
        return true;
    }
    [[nodiscard]] std::uintptr_t GetExport(const Text& name) const override {
        const_cast<FakeModuleLoader*>(this)->calls.push_back("GetExport " + name.str());
        return exportAddress;
    }
    bool Unload() override {
        calls.push_back("Unload");
        return true;
    }
};

// An HTTP client that answers from a table of pages keyed by "host:port/path". Requests to
// addresses not in the table fail as an unreachable host does: the send and every read fail.
// A served page's response head is "HTTP/1.1 <status>" with its Content-Length, and any extra
// header lines given for it, as a real client hands it out.
//
// It downloads from the same table. A download never ends inside Start: it ends `downloadTime`
// after its start on `timers` when the test gives them, or when the test finishes it
// (FinishDownloads); a download of an address in `heldDownloads` ends only then. Destroying a
// download cancels it, and it never reports.
class FakeWeb : public platform::InternetClient, public platform::Downloads {
public:
    struct Request {
        std::string host;
        int port = 0;
        std::string method;
        std::string path;
        std::string headers;
    };
    std::map<std::string, Bytes> pages;
    std::map<std::string, int> statuses;           // by page; 200 when not given
    std::map<std::string, std::string> extraHead;  // header lines ("Name: value\r\n") by page
    std::vector<Request> requests;
    std::function<void()> onRead;  // runs before every read
    bool failReads = false;        // every read fails, as a connection broken mid-body does

    void Serve(const std::string& hostPortPath, Bytes body, int status = 200) {
        pages[hostPortPath] = std::move(body);
        statuses[hostPortPath] = status;
    }

    platform::InternetHandle Open(const Text& agent, platform::AccessType access, const Text& proxyList,
                                  std::uint32_t flags) override;
    platform::InternetHandle Connect(platform::InternetHandle internet, const Text& host, int port) override;
    platform::InternetHandle OpenRequest(platform::InternetHandle connection, const Text& method,
                                         const Text& path, const Text& version, std::uint32_t flags) override;
    bool SetOption(platform::InternetHandle, platform::InternetOption, std::uint32_t) override {
        return true;
    }
    bool SendRequest(platform::InternetHandle request, const Text& headers, const Bytes& body) override;
    bool ReadFile(platform::InternetHandle request, char* buffer, std::size_t capacity,
                  std::size_t& read) override;
    bool QueryRawHeaders(platform::InternetHandle request, char* buffer, std::size_t capacity) override;
    void CloseHandle(platform::InternetHandle handle) override;

    [[nodiscard]] std::size_t OpenHandles() const { return handles_.size(); }

    std::unique_ptr<platform::Download> Start(const platform::DownloadRequest& request, Done done) override;
    // Ends every download under way (held ones too), each with what the table serves; returns
    // how many ended.
    std::size_t FinishDownloads();

    FakeTimers* timers = nullptr;
    std::chrono::milliseconds downloadTime{10};
    std::set<std::string> heldDownloads;          // addresses whose downloads wait for the test
    std::vector<std::string> downloadsStarted;    // addresses, in the order they started
    std::vector<std::string> downloadsCancelled;  // addresses of downloads destroyed under way
    int liveDownloads = 0;                        // under way now
    int mostLiveDownloads = 0;                    // most under way at one time

private:
    struct PendingDownload;
    class FakeDownload;
    void Finish(const std::shared_ptr<PendingDownload>& download);
    [[nodiscard]] platform::DownloadOutcome Serve(const std::string& address) const;
    std::vector<std::shared_ptr<PendingDownload>> pendingDownloads_;

    struct HandleState {
        std::string host;
        int port = 0;
        std::string method;
        std::string path;
        Bytes body;
        std::size_t offset = 0;
        bool sent = false;
        std::string head;  // the response head, once sent
    };
    std::map<platform::InternetHandle, HandleState> handles_;
    platform::InternetHandle next_ = 1;
};

// Every fake, and a Context over them.
struct FakePlatform {
    FakeForm form;
    FakeClock clock;
    FakeEventLoop events{clock};
    FakeMessageBoxes messages;
    FakeWeb web;
    FakePageDriver pageDriver;
    FakeModuleLoader moduleLoader;
    FakeFiles files;
    FakeFileDialogs fileDialogs;
    Settings settings{"site.test", "http://generator.test/"};
    SkinResources skin{Bytes(std::string("library image")), Bytes(std::string(".SHE skin data"))};

    Context context() {
        return Context{form,  events, messages, web,  pageDriver, moduleLoader,
                       files, clock,  settings, skin, fileDialogs};
    }
};

}  // namespace plakaru::fakes
