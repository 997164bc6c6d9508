#include "process_tree.h"

#include <sys/resource.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace plakaru::bench {

namespace {

std::string ProcPath(pid_t pid, const std::string& name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

void AddWithChildren(pid_t pid, std::vector<pid_t>& pids) {
    pids.push_back(pid);
    std::error_code error;
    // Each thread lists the children it started itself.
    for (const auto& task : std::filesystem::directory_iterator(ProcPath(pid, "task"), error)) {
        std::ifstream children(task.path() / "children");
        pid_t child = 0;
        while (children >> child) AddWithChildren(child, pids);
    }
}

// The number after `name` on its line of a /proc file of the form "Name:   1234 kB".
long Field(const std::string& path, const std::string& name) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with(name)) return std::stol(line.substr(name.size()));
    }
    return 0;
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double CpuOf(const rusage& usage) {
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// The clocks include the slice a thread is running now, which getrusage leaves out until the
// scheduler next takes stock (up to a tick later).
double ClockSeconds(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

double OwnCpu() {
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) + CpuOf(children);
}

// utime + stime + cutime + cstime of /proc/PID/stat, in seconds; none when the process is gone.
std::optional<double> ProcessCpu(pid_t pid) {
    std::ifstream file(ProcPath(pid, "stat"));
    std::string stat;
    if (!std::getline(file, stat)) return std::nullopt;
    // The name, in parentheses, may hold spaces: the fields are counted after its end. The
    // state is field 3; utime, stime, cutime and cstime are fields 14 to 17.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 3; field < 14; ++field) fields >> skipped;
    long long ticks[4] = {};
    for (long long& value : ticks) fields >> value;
    if (!fields) return std::nullopt;
    static const double kTicksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(ticks[0] + ticks[1] + ticks[2] + ticks[3]) / kTicksPerSecond;
}

// One reading of the tree listed as `pids`; none when a process of it could not be read.
std::optional<Cpu> ReadCpu(const std::vector<pid_t>& pids) {
    Cpu cpu;
    cpu.own = OwnCpu();
    cpu.processes = static_cast<int>(pids.size());
    for (std::size_t i = 1; i < pids.size(); ++i) {
        const std::optional<double> seconds = ProcessCpu(pids[i]);
        if (!seconds) return std::nullopt;
        cpu.engine += *seconds;
    }
    return cpu;
}

}  // namespace

std::vector<pid_t> ProcessTree() {
    std::vector<pid_t> pids;
    AddWithChildren(getpid(), pids);
    return pids;
}

Memory TreeMemory() {
    Memory memory;
    for (const pid_t pid : ProcessTree()) {
        memory.rssKb += Field(ProcPath(pid, "status"), "VmRSS:");
        memory.pssKb += Field(ProcPath(pid, "smaps_rollup"), "Pss:");
    }
    return memory;
}

Cpu TreeCpu() {
    // A process that ends while the tree is read changes the listing; a few tries always find
    // a quiet moment.
    std::optional<Cpu> cpu;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::vector<pid_t> before = ProcessTree();
        cpu = ReadCpu(before);
        if (cpu && ProcessTree() == before) return *cpu;
    }
    return cpu.value_or(Cpu{});
}

double ThreadCpu() {
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

}  // namespace plakaru::bench
