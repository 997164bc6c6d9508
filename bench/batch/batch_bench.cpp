// Batch benchmark: 40 lines on one template of the demo site, made by the maker with K = 1, 2,
// 4 and 8 hidden pages, against the one-page flow of the main window's 生成 (write the four
// fields with a 20 ms pause after each, click, wait a fixed 2 s, read the preview, download it)
// on the same lines in the same run; and every template of the catalogue at once, as the
// gallery window makes them, against one picture of that flow (page load included). Prints the time and the
// pictures a second of each, and the peak memory of the whole process tree (this process and its browser
// helper processes): the resident set (RSS) summed, and the proportional set (PSS, shared pages counted
// once). For each maker run, the CPU time of that whole tree (process_tree.h says how it is
// counted): in all, to the first picture (the engine's start-up), a picture after it against the
// goal of 20 ms, and the teardown.
//
// Usage: batch_bench HOST:PORT [lines [K [render ms]]]   (a running demo site on a free port:
// plakaru-demo-site --port 0 --print-port); with K, only the maker runs, with K pages (0: with
// 1, 2, 4 and 8 pages). With the site's render time (plakaru-demo-site --render-time), each
// maker run is also given as a fraction of the site's own limit, render time x pictures / K.
// With K = 1 and 4 in one run, the ratios of their rates and peak PSS follow.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/curl/curl_downloads.h"
#include "backends/curl/curl_internet_client.h"
#include "backends/qt/application_arguments.h"
#include "backends/qt/browser_registry.h"
#include "backends/qt/hidden_pages.h"
#include "backends/qt/page_driver.h"
#include "backends/qt/qt_event_loop.h"
#include "backends/qt/sealed_browser.h"
#include "catalogue/catalogue.h"
#include "maker/maker.h"
#include "platform/gbk_codec.h"
#include "process_tree.h"
#include "web/http_fetch.h"

namespace {

using namespace plakaru;
using bench::Memory;
using bench::TreeMemory;

// Samples the tree's memory while a run lasts and keeps the peak. A sample reads every
// process's page tables (smaps_rollup), which costs this process some CPU of its own: that is
// kept apart, so that the run's CPU is the maker's.
class PeakMemory {
public:
    PeakMemory() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Sample(); });
        timer_.start(200);
    }
    Memory Peak() {
        Sample();
        return peak_;
    }
    // The tree's CPU so far, without what the samples took.
    [[nodiscard]] bench::Cpu TreeCpuWithoutSampling() const {
        bench::Cpu cpu = bench::TreeCpu();
        cpu.own -= samplingSeconds_;
        return cpu;
    }
    [[nodiscard]] double SamplingSeconds() const { return samplingSeconds_; }

private:
    void Sample() {
        const double before = bench::ThreadCpu();
        const Memory now = TreeMemory();
        peak_.rssKb = std::max(peak_.rssKb, now.rssKb);
        peak_.pssKb = std::max(peak_.pssKb, now.pssKb);
        samplingSeconds_ += bench::ThreadCpu() - before;
    }
    QTimer timer_;
    Memory peak_;
    double samplingSeconds_ = 0;
};

std::array<Text, 4> LinesOf(int i) {
    return {Text(platform::Utf8ToGbk("第" + std::to_string(i) + "位")),
            Text("bench line " + std::to_string(i)), Text(platform::Utf8ToGbk("举牌")),
            Text("#" + std::to_string(i))};
}

void Report(const char* name, int count, int made, qint64 ms, Memory memory) {
    std::printf("%-24s %3d/%d made  %7.1f s  %5.2f pictures/s  peak RSS %6ld MiB  peak PSS %6ld MiB\n", name,
                made, count, ms / 1000.0, ms > 0 ? made * 1000.0 / ms : 0.0, memory.rssKb / 1024,
                memory.pssKb / 1024);
    std::fflush(stdout);
}

void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The tree's CPU over one maker run, read at its start, when the first picture is made, when
// the last job has ended (just before the maker is torn down) and once the maker's renderer has
// ended after it. The first picture carries the start-up (the profile, the pages, the first page
// load and the renderer; in the first run the engine's processes too); the pictures after it give
// the steady cost of a picture. The engine's processes are read in ticks of 10 ms, and with K
// pages up to K - 1 further pictures are under way at the first: the figure after it is meant
// for runs of many pictures (200 lines, say).
struct RunCpu {
    bench::Cpu start;
    bench::Cpu first;  // at the first made picture
    bench::Cpu end;    // every job ended, the maker not yet torn down
    bench::Cpu after;  // the maker and its pages gone, its renderer ended
    qint64 firstMs = 0;
    qint64 endMs = 0;

    [[nodiscard]] double SteadyMsPerPicture(int made) const {
        return made > 1 ? (end.Total() - first.Total()) * 1000.0 / (made - 1) : 0.0;
    }
};

constexpr double kGoalCpuMsPerPicture = 20.0;

void ReportCpu(const RunCpu& cpu, int made) {
    if (made == 0) return;
    const double total = cpu.end.Total() - cpu.start.Total();
    std::printf(
        "  tree CPU %.2f s (this process %.2f s, the engine's %.2f s; %d processes), %.1f ms a picture\n",
        total, cpu.end.own - cpu.start.own, cpu.end.engine - cpu.start.engine, cpu.end.processes,
        total * 1000.0 / made);
    std::printf("  start-up to the first picture: %.0f ms CPU in %lld ms (processes: %d before, %d then)\n",
                (cpu.first.Total() - cpu.start.Total()) * 1000.0, static_cast<long long>(cpu.firstMs),
                cpu.start.processes, cpu.first.processes);
    if (made > 1) {
        const double steadyMs = cpu.SteadyMsPerPicture(made);
        const double pictures = made - 1;
        const double seconds = static_cast<double>(cpu.endMs - cpu.firstMs) / 1000.0;
        std::printf("  after it: %.1f ms CPU a picture (this process %.1f, the engine's %.1f; ", steadyMs,
                    (cpu.end.own - cpu.first.own) * 1000.0 / pictures,
                    (cpu.end.engine - cpu.first.engine) * 1000.0 / pictures);
        std::printf("goal: under %.0f ms: %s), %.2f pictures/s\n", kGoalCpuMsPerPicture,
                    steadyMs < kGoalCpuMsPerPicture ? "met" : "not met",
                    seconds > 0 ? pictures / seconds : 0.0);
    }
    std::printf("  teardown (the pages and their renderer ending): %.0f ms CPU\n",
                (cpu.after.Total() - cpu.end.Total()) * 1000.0);
    std::fflush(stdout);
}

struct MakerRun {
    double picturesPerSecond = 0;
    Memory peak;
    double cpuMsPerPicture = 0;  // steady, after the first picture
};

// The maker with `pages` hidden pages on the jobs; `renderMs`, when the site takes that long
// for each picture, gives the site's own limit.
MakerRun RunMaker(const std::vector<maker::Job>& jobs, int pages, const std::string& name, int renderMs = 0) {
    const int count = static_cast<int>(jobs.size());
    PeakMemory memory;
    RunCpu cpu;
    cpu.start = memory.TreeCpuWithoutSampling();
    platform::qt::QtHiddenBrowsers browsers;
    platform::qt::QtTimers timers;
    platform::curl::CurlDownloads downloads(timers);
    QEventLoop loop;
    int made = 0;
    maker::Settings settings;
    settings.pages = pages;
    QElapsedTimer clock;
    clock.start();
    {
        maker::Maker maker(
            {browsers, timers, downloads}, settings,
            [&made, &cpu, &clock, &memory](const maker::Result& result) {
                made += result.Made() ? 1 : 0;
                if (result.Made() && made == 1) {
                    cpu.first = memory.TreeCpuWithoutSampling();
                    cpu.firstMs = clock.elapsed();
                }
                if (!result.Made())
                    std::printf("  job %zu: %s\n", result.job,
                                maker::InEnglish(maker::Describe(result)).c_str());
            },
            [&loop] { loop.quit(); });
        for (const maker::Job& job : jobs) maker.Add(job);
        loop.exec();
        cpu.end = memory.TreeCpuWithoutSampling();
        cpu.endMs = clock.elapsed();
    }
    const qint64 ms = clock.elapsed();
    const MakerRun run{ms > 0 ? made * 1000.0 / ms : 0.0, memory.Peak(), cpu.SteadyMsPerPicture(made)};
    Report(name.c_str(), count, made, ms, run.peak);
    if (renderMs > 0 && ms > 0) {
        const double limitMs = static_cast<double>(renderMs) * count / pages;
        std::printf("  the site's own limit: %.1f s (%.2f pictures/s); made at %.2f of it\n",
                    limitMs / 1000.0, count * 1000.0 / limitMs, limitMs / static_cast<double>(ms));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Wait(500);  // the renderers end before the next run
    cpu.after = memory.TreeCpuWithoutSampling();
    ReportCpu(cpu, made);
    std::printf("  not counted: the benchmark's memory samples, %.0f ms CPU\n",
                memory.SamplingSeconds() * 1000.0);
    return run;
}

// The main window's flow: one browser, one picture after another, a fixed 2 s after the click.
void RunOnePageFlow(platform::qt::QtEventLoop& events, platform::InternetClient& internet, const Text& page,
                    int count) {
    platform::qt::BrowserRegistry registry;
    auto* browser = new platform::qt::SealedBrowser(nullptr);
    const platform::NativeHandle handle = registry.Register(browser);
    platform::qt::QtPageDriver driver(registry, events);
    PeakMemory memory;
    QElapsedTimer clock;
    clock.start();
    {
        QEventLoop loaded;
        QObject::connect(browser, &QWebEngineView::loadFinished, &loaded, &QEventLoop::quit);
        browser->Open(QUrl(QString::fromStdString(platform::GbkToUtf8(page.view()))));
        loaded.exec();
    }
    int made = 0;
    for (int i = 1; i <= count; ++i) {
        const auto lines = LinesOf(i);
        driver.Attach(handle);
        for (int field = 0; field < 4; ++field) {
            driver.SetInputValue(Text("Id==text" + std::to_string(field + 1)),
                                 lines[static_cast<std::size_t>(field)]);
            Wait(20);
        }
        driver.ClickImage(Text("btnmake"));
        Wait(2000);
        driver.Attach(handle);
        const Bytes picture = web::HttpFetch(internet, events, driver.GetImageSrc(Text("previewimg")));
        made += picture.empty() ? 0 : 1;
    }
    Report("one page, fixed 2 s", count, made, clock.elapsed(), memory.Peak());
    delete browser;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: batch_bench HOST:PORT [lines [K [render ms]]]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const Settings settings{Text(argv[1]), Text()};
    const int count = argc > 2 ? std::atoi(argv[2]) : 40;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::qt::ApplicationArguments qtArguments(argv[0]);
    QApplication application(qtArguments.Count(), qtArguments.Values());
    platform::qt::QtEventLoop events;
    platform::curl::CurlInternetClient internet(events);
    const auto entries =
        catalogue::ReadCatalogue(web::HttpFetchText(internet, events, catalogue::CatalogueAddress(settings)));
    if (entries.empty()) {
        std::fprintf(stderr, "batch_bench: no catalogue at %s\n", argv[1]);
        return 1;
    }
    const Text page = entries.front().address;
    std::printf("%d lines on %s\n", count, platform::GbkToUtf8(entries.front().title.view()).c_str());
    Report("idle (no page)", 0, 0, 0, TreeMemory());
    std::vector<maker::Job> batch;
    for (int i = 1; i <= count; ++i) batch.push_back({page, LinesOf(i)});
    std::vector<int> runs = {1, 2, 4, 8};
    const int onlyK = argc > 3 ? std::atoi(argv[3]) : 0;
    const int renderMs = argc > 4 ? std::atoi(argv[4]) : 0;
    if (onlyK > 0) runs = {onlyK};
    std::map<int, MakerRun> made;
    for (const int pages : runs)
        made[pages] = RunMaker(batch, pages, "maker K=" + std::to_string(pages), renderMs);
    if (made.contains(1) && made.contains(4) && made[1].picturesPerSecond > 0 && made[1].peak.pssKb > 0) {
        std::printf("K=4 / K=1: %.2fx the pictures a second, peak PSS %.2fx (goal: at most 1.15x)\n",
                    made[4].picturesPerSecond / made[1].picturesPerSecond,
                    static_cast<double>(made[4].peak.pssKb) / static_cast<double>(made[1].peak.pssKb));
        std::printf("CPU a picture after the first: K=1 %.1f ms, K=4 %.1f ms (goal: under %.0f ms)\n",
                    made[1].cpuMsPerPicture, made[4].cpuMsPerPicture, kGoalCpuMsPerPicture);
    }
    if (argc > 3) {
        // Everything so far, the memory samples too: beside what a parent that waits for the
        // whole tree counts for the run (process_tree.h), only the engine's shutdown differs.
        std::printf("the whole benchmark so far: tree CPU %.2f s\n", bench::TreeCpu().Total());
        return 0;
    }
    // Every template at once, as the gallery window makes them (the default K), against one
    // picture of the main window's flow.
    std::vector<maker::Job> gallery;
    for (const catalogue::CatalogueEntry& entry : entries) gallery.push_back({entry.address, LinesOf(1)});
    const int pages = maker::Settings{}.pages;
    RunMaker(gallery, pages, "gallery, " + std::to_string(gallery.size()) + " templates");
    RunOnePageFlow(events, internet, page, 1);
    RunOnePageFlow(events, internet, page, count);
    return 0;
}
