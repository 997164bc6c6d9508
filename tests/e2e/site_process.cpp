#include "site_process.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace plakaru::testing {

SiteProcess::SiteProcess(const std::vector<std::string>& extraArguments) {
    std::vector<std::string> arguments = {PLAKARU_DEMO_SITE, "--port", "0", "--print-port"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // the site never outlives a test that was killed
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent drops its own write end, or the read below would never see end of file when the
    // child dies without printing.
    close(pipeEnds[1]);
    // The first line the site prints is its port.
    std::string line;
    char c = 0;
    while (read(pipeEnds[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipeEnds[0]);
    port_ = std::atoi(line.c_str());
}

SiteProcess::~SiteProcess() {
    Stop();
}

void SiteProcess::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace plakaru::testing
