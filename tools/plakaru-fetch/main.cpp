// plakaru-fetch: runs the program's HTTP request routine once, for diagnosing the network side.
//
//   plakaru-fetch ADDRESS [--method M] [--proxy HOST:PORT] [--header LINE]... [--data DATA]
//                         [--headers] [--text]
//
// Writes the body bytes unchanged to standard output. --header is repeatable; each value is one
// line (a line end is added when missing) or a raw block of lines. --headers prints the response
// header block to standard error; --text returns the body as a text (it ends at a zero byte).
// An empty result prints one line to standard error and exits with status 1; a body that did not
// arrive whole (cut short, past the 64 MiB size limit or the 90 s time limit) is an empty result.
// A command line it cannot read prints the usage and exits with status 2.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "console_event_loop.h"
#include "web/http_fetch.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "backends/win32/wininet_client.h"
using PlatformInternetClient = plakaru::platform::win32::WinInetClient;
#else
#include "backends/curl/curl_internet_client.h"
using PlatformInternetClient = plakaru::platform::curl::CurlInternetClient;
#endif

namespace {

constexpr std::string_view kUsage =
    "usage: plakaru-fetch ADDRESS [--method M] [--proxy HOST:PORT] [--header LINE]... [--data DATA] "
    "[--headers] [--text]\n";

struct Command {
    std::string address;
    plakaru::web::FetchOptions options;
    bool printHeaders = false;
    bool asText = false;
};

std::string AsHeaderLines(std::string value) {
    if (!value.empty() && value.back() != '\n') value += "\r\n";
    return value;
}

// Applies one option that takes a value; false for an unknown option.
bool ApplyValue(Command& command, std::string_view option, const std::string& value) {
    if (option == "--method") {
        command.options.method = plakaru::Text(value);
    } else if (option == "--proxy") {
        command.options.proxy = plakaru::Text(value);
    } else if (option == "--header") {
        command.options.extraHeaders += plakaru::Text(AsHeaderLines(value));
    } else if (option == "--data") {
        command.options.postData = plakaru::Text(value);
    } else {
        return false;
    }
    return true;
}

std::optional<Command> Parse(int argc, char** argv) {
    Command command;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--headers") {
            command.printHeaders = true;
        } else if (argument == "--text") {
            command.asText = true;
        } else if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            const std::string_view option = argument.substr(0, equals);
            std::string value;
            if (equals != std::string_view::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return std::nullopt;
            }
            if (!ApplyValue(command, option, value)) return std::nullopt;
        } else if (command.address.empty()) {
            command.address = argument;
        } else {
            return std::nullopt;
        }
    }
    if (command.address.empty()) return std::nullopt;
    return command;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Command> command = Parse(argc, argv);
    if (!command) {
        std::cerr << kUsage;
        return 2;
    }
    plakaru::console::ConsoleEventLoop events;
    PlatformInternetClient internet(events);
    plakaru::Text responseHeaders;
    if (command->printHeaders) command->options.responseHeaders = &responseHeaders;

    const plakaru::Text address(command->address);
    const plakaru::Bytes body =
        command->asText ? plakaru::web::HttpFetchText(internet, events, address, command->options).ToBytes()
                        : plakaru::web::HttpFetch(internet, events, address, command->options);
    if (command->printHeaders) std::cerr << responseHeaders.str();
#ifdef _WIN32
    // Standard output starts in text mode, which would turn every "\n" of the body into "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::fwrite(body.data(), 1, body.size(), stdout);
    std::fflush(stdout);
    if (body.empty()) {
        std::cerr << "plakaru-fetch: empty result (the request failed, or the body is empty)\n";
        return 1;
    }
    return 0;
}
