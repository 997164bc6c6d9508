#pragma once
// plakaru-serve as a child process on a free loopback port, talking to a given site through a
// settings file of its own, and a small HTTP client for its answers.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace plakaru::testing {

// A fresh folder under the system's temporary folder, removed with everything in it on leaving.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

class ServeProcess {
public:
    // `siteHost` is the site's "127.0.0.1:PORT"; `arguments` follow "--listen 127.0.0.1:0".
    ServeProcess(const std::string& siteHost, const std::vector<std::string>& arguments);
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    // 0 when the service did not start.
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string Address(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    [[nodiscard]] pid_t pid() const { return pid_; }
    // Waits (bounded) until /healthz answers 200; false when it never did.
    bool WaitHealthy() const;
    // Sends SIGTERM and waits for the exit: the exit status, or -1 when it was ended by a signal.
    int Stop();

private:
    TemporaryFolder config_;  // its plakaru/plakaru.ini names the site
    pid_t pid_ = -1;
    int port_ = 0;
};

struct HttpResult {
    long status = 0;                             // 0: no answer (the connection failed)
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    [[nodiscard]] std::string Header(const std::string& lowerCaseName) const {
        const auto found = headers.find(lowerCaseName);
        return found == headers.end() ? std::string() : found->second;
    }
};

// One request with libcurl; `headers` are whole lines ("Name: value").
HttpResult Http(const std::string& address, const std::string& method = "GET",
                const std::vector<std::string>& headers = {}, const std::string& body = {});

// The value of the sample `name` (with its labels, as "name{label=\"x\"}") in a metrics page; -1
// when it is not there.
double MetricValue(const std::string& metrics, const std::string& name);

}  // namespace plakaru::testing
