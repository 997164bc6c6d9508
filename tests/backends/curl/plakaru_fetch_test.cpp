// The plakaru-fetch command line, run as its own process against the loopback server: what each
// option puts on the wire, what reaches standard output, and the exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "loopback_server.h"

namespace plakaru {
namespace {

using namespace std::string_literals;
using testing::HttpResponse;
using testing::LoopbackServer;
using testing::Reply;

std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument) quoted += c == '\'' ? "'\\''"s : std::string(1, c);
    return quoted + "'";
}

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome RunFetch(const std::vector<std::string>& arguments) {
    const std::string base = ::testing::TempDir() + "plakaru_fetch_test";
    std::string command = Quoted(PLAKARU_FETCH_PATH);
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    command += " >" + Quoted(base + ".out") + " 2>" + Quoted(base + ".err");
    Outcome run;
    const int result = std::system(command.c_str());
    run.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.out = FileText(base + ".out");
    run.err = FileText(base + ".err");
    return run;
}

TEST(PlakaruFetch, OptionsReachTheWireAndTheExitStatusTellsWhatHappened) {
    const LoopbackServer server([](const std::string& request, int) {
        if (request.starts_with("GET /empty ")) return Reply{HttpResponse("200 OK", "")};
        return Reply{HttpResponse("200 OK", "body\0zero"s)};
    });
    const std::string address = server.Address("/p");
    const std::string refused = "http://127.0.0.1:" + std::to_string(testing::RefusingPort()) + "/";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string sentPart;  // found in the request the server received; empty: nothing sent
    } rows[] = {
        {{address}, 0, "body\0zero"s, "GET /p HTTP/1.1\r\n"},
        {{address, "--header", "X-A: 1"}, 0, "body\0zero"s, "\r\nX-A: 1\r\nAccept: "},
        {{address, "--header", "X-A: 1\r\n", "--header=X-B: 2"},
         0,
         "body\0zero"s,
         "\r\nX-A: 1\r\nX-B: 2\r\nAccept: "},
        {{"--method=post", "--data=a=1&b=2", address}, 0, "body\0zero"s, "Content-Length: 7\r\n\r\na=1&b=2"},
        {{address, "--proxy", "127.0.0.1:" + std::to_string(server.port())},
         0,
         "body\0zero"s,
         "GET " + address + " HTTP/1.1\r\n"},
        {{address, "--text"}, 0, "body", "GET /p "},
        {{server.Address("/empty")}, 1, "", "GET /empty "},
        {{refused}, 1, "", ""},
        {{}, 2, "", ""},
        {{address, "--bogus=1"}, 2, "", ""},
        {{address, "--method"}, 2, "", ""},
        {{address, address}, 2, "", ""},
    };
    std::size_t seen = 0;
    for (const auto& row : rows) {
        std::string trace;
        for (const std::string& argument : row.arguments) trace += argument + " ";
        SCOPED_TRACE(trace);
        const Outcome run = RunFetch(row.arguments);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.out, row.out);
        if (row.status == 2) {
            EXPECT_TRUE(run.err.starts_with("usage: plakaru-fetch ")) << run.err;
        }
        if (row.status == 1) {
            EXPECT_NE(run.err.find("empty result"), std::string::npos) << run.err;
        }
        const std::vector<std::string> requests = server.Requests();
        if (row.sentPart.empty()) {
            EXPECT_EQ(requests.size(), seen);
        } else {
            ASSERT_EQ(requests.size(), seen + 1);
            EXPECT_NE(requests.back().find(row.sentPart), std::string::npos) << requests.back();
        }
        seen = requests.size();
    }
}

}  // namespace
}  // namespace plakaru
