#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "make/message_catalogue.h"

namespace plakaru::make {

namespace {

std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

void WriteTo(std::FILE* stream, std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

}  // namespace

bool StandardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

int StandardErrorColumns() {
    winsize size{};
    if (::isatty(STDERR_FILENO) != 1 || ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void WriteOutput(std::string_view utf8) {
    WriteTo(stdout, utf8);
}

void WriteError(std::string_view utf8) {
    WriteTo(stderr, utf8);
}

bool UserReadsChinese() {
    return AsksForChinese(
        {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")});
}

// strerror answers in the language of the locale's messages, where the locale is installed.
void UseTheUsersLanguageForSystemMessages() {
    std::setlocale(LC_MESSAGES, "");
}

}  // namespace plakaru::make
