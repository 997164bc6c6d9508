// Soak benchmark: one run of the whole program against the demo site on loopback, driven as the
// end-to-end tests drive it, through many rounds of choose a template -> type -> 生成 -> 保存.
// Prints the program's resident memory, open descriptors and child processes as the rounds go
// on. A benchmark, run by hand: it asserts nothing and only reports.
//
// usage: soak_bench [ROUNDS]    (default 300). Built in the asan preset and run with
//   ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=0 LSAN_OPTIONS=suppressions=bench/soak/lsan.supp
// it reports leaks at exit; without the quarantine, freed memory leaves the resident figure.

#include <dirent.h>
#include <execinfo.h>
#include <unistd.h>

#include <QComboBox>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// From the sanitizer runtime (its header does not ship with gcc).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define PLAKARU_SOAK_HEAP_FIGURE 1
#endif

#include "program/program.h"
#include "site_process.h"
#include "templates.h"
#include "user.h"

using namespace plakaru::testing;

namespace {

constexpr int kSampleEvery = 10;
// The user's patience for the whole run: a minute per round.
constexpr int kPatiencePerRoundMs = 60'000;

// Resident memory of a process in KiB, 0 when it is gone.
long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

std::string Executable(pid_t pid) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
}

// Every process below this one except the demo site (the benchmark's own helper): the
// browser engine's helper processes and anything else the program started.
std::vector<pid_t> ProgramChildren() {
    std::map<pid_t, pid_t> parentOf;
    struct DirCloser {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    const std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
    while (dirent* entry = readdir(proc.get())) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parentOf[pid] = parent;
    }
    std::set<pid_t> below = {getpid()};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parentOf) {
            if (below.count(parent) && !below.count(pid) && Executable(pid) != "plakaru-demo-site") {
                below.insert(pid);
                grew = true;
            }
        }
    }
    below.erase(getpid());
    return {below.begin(), below.end()};
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count - 1;  // the iterator's own
}

struct Sample {
    int round;
    long ownKiB;
    long totalKiB;  // with the child processes
    int descriptors;
    int children;
    long heapKiB;  // live malloc memory of the program's process; -1 without AddressSanitizer
};

// What the program holds through malloc and new, as opposed to memory the browser engine maps
// for itself: tells a growing heap apart from other resident growth.
long HeapKiB() {
#ifdef PLAKARU_SOAK_HEAP_FIGURE
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return -1;
#endif
}

Sample Measure(int round) {
    const std::vector<pid_t> children = ProgramChildren();
    Sample sample{round, ResidentKiB(getpid()), ResidentKiB(getpid()), OpenDescriptors(),
                  static_cast<int>(children.size()), HeapKiB()};
    for (const pid_t child : children) sample.totalKiB += ResidentKiB(child);
    std::printf("round %4d  resident %7ld KiB  with children %8ld KiB  heap %7ld KiB  descriptors %4d  "
                "child processes %d\n",
                sample.round, sample.ownKiB, sample.totalKiB, sample.heapKiB, sample.descriptors, sample.children);
    std::fflush(stdout);
    return sample;
}

int SavesConfirmed(const User& user) {
    int count = 0;
    for (const SeenMessage& message : user.messages()) count += message.title == QStringLiteral("保存提示");
    return count;
}

// Frames on the stack of the GUI thread, where the user's polls run.
int StackDepth() {
    void* frames[4096];
    return backtrace(frames, 4096);
}

std::filesystem::path ProgramFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
    SiteProcess site;
    if (site.port() == 0) {
        std::fputs("soak_bench: the demo site did not start\n", stderr);
        return 1;
    }
    const plakaru::Settings settings = site.settings();
    // Pictures already in the folder stay; the ones the rounds save are removed at the end.
    std::set<std::filesystem::path> before;
    for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder())) before.insert(entry.path());

    std::unique_ptr<User> user;
    std::vector<Sample> samples;
    int templates = 0;
    std::string preview;
    int pressDepth = 0;
    // The combo items of the templates whose preview is a JPEG picture, which the end-to-end
    // user waits for before typing.
    std::vector<int> items;
    for (std::size_t i = 0; i < plakaru::demosite::Templates().size(); ++i) {
        if (plakaru::demosite::Templates()[i].format == plakaru::demosite::PictureFormat::Jpeg)
            items.push_back(static_cast<int>(i) + 1);
    }
    plakaru::program::Hooks hooks;
    hooks.started = [&] {
        std::vector<Step> steps = {
            {"the catalogue",
             [] {
                 auto* combo = Control<QComboBox>("MainWindow", "组合框1");
                 return Window("MainWindow") && Window("MainWindow")->isVisible() && combo && combo->count() > 1;
             },
             [&] {
                 templates = Control<QComboBox>("MainWindow", "组合框1")->count() - 1;
                 samples.push_back(Measure(0));
             }},
        };
        for (int round = 1; round <= rounds; ++round) {
            // Every template in turn; the texts change each round, so every picture is new.
            const int item = items[(round - 1) % items.size()];
            const Lines lines{QStringLiteral("举牌%1").arg(round), QStringLiteral("Round %1").arg(round),
                              QStringLiteral("我永远支持你"), QStringLiteral("YES!")};
            std::vector<Step> making = MakePictureSteps(item, lines);
            // The template's preview as it stood when 生成 was pressed: the new picture replaces it.
            // And the stack depth the user acted from: 生成 lets events through while it waits
            // (2000 ms after its click), and the user's polls run inside that wait deeper down.
            making.back().ready = [ready = std::move(making.back().ready), &pressDepth] {
                pressDepth = StackDepth();
                return ready();
            };
            making.back().act = [act = making.back().act, &preview] {
                preview = PictureBytes();
                act();
            };
            for (Step& step : making) {
                step.name += " (round " + std::to_string(round) + ")";
                steps.push_back(std::move(step));
            }
            steps.push_back({"the generated picture (round " + std::to_string(round) + ")",
                             // The preview timer can show the new picture while 生成 still waits:
                             // the round goes on once the handler has returned, so one round's
                             // 生成 never runs inside the last one's wait.
                             [&preview, &pressDepth] {
                                 return PictureBytes() != preview &&
                                        Caption("标签15") == QStringLiteral("读取成功……请查看图片") &&
                                        StackDepth() <= pressDepth;
                             },
                             [] { Press("按钮3"); }});
            steps.push_back({"the save confirmed (round " + std::to_string(round) + ")",
                             [&user, round] { return SavesConfirmed(*user) == round; },
                             [&, round] {
                                 if (round % kSampleEvery == 0 || round == 30 || round == rounds)
                                     samples.push_back(Measure(round));
                                 if (round == rounds) Window("MainWindow")->close();
                             }});
        }
        user = std::make_unique<User>(std::move(steps), kPatiencePerRoundMs * (rounds + 1));
    };
    const int status = plakaru::program::RunPlakaru(settings, hooks);

    for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder())) {
        if (!before.count(entry.path()) && entry.path().extension() == ".gif") std::filesystem::remove(entry.path());
    }
    if (!user->stuckAt().empty()) {
        std::fprintf(stderr, "soak_bench: stopped while waiting for %s\n", user->stuckAt().c_str());
        return 1;
    }
    std::printf("templates %d, rounds %d, saves confirmed %d, exit status %d\n", templates, rounds,
                SavesConfirmed(*user), status);
    const auto at = [&](int round) {
        for (const Sample& sample : samples)
            if (sample.round == round) return sample;
        return samples.back();
    };
    if (rounds >= 30) {
        const Sample early = at(30);
        const Sample late = at(rounds);
        std::printf("resident memory, round 30 -> %d: %ld -> %ld KiB (%+.1f %%); with children %ld -> %ld KiB "
                    "(%+.1f %%)\n",
                    rounds, early.ownKiB, late.ownKiB, 100.0 * (late.ownKiB - early.ownKiB) / early.ownKiB,
                    early.totalKiB, late.totalKiB, 100.0 * (late.totalKiB - early.totalKiB) / early.totalKiB);
        std::printf("heap %ld -> %ld KiB, descriptors %d -> %d, child processes %d -> %d\n", early.heapKiB,
                    late.heapKiB, early.descriptors, late.descriptors, early.children, late.children);
    }
    // LeakSanitizer ends the process at exit without flushing standard output.
    std::fflush(stdout);
    return status;
}
