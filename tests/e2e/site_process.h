#pragma once
// The bundled demo site, started as a child process on a free loopback port for one test and
// stopped when the test ends.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/context.h"

namespace plakaru::testing {

class SiteProcess {
public:
    explicit SiteProcess(const std::vector<std::string>& extraArguments = {});
    ~SiteProcess();
    SiteProcess(const SiteProcess&) = delete;
    SiteProcess& operator=(const SiteProcess&) = delete;

    // 0 when the site did not start.
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

    // The program's settings for this site: its host and its home page as the generator home.
    [[nodiscard]] Settings settings() const {
        const std::string host = hostAndPort();
        return {Text(host), Text("http://" + host + "/")};
    }

    // Ends the site now: from here on its port refuses connections.
    void Stop();

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace plakaru::testing
