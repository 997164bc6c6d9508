#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console.h"

namespace plakaru::make {

bool StandardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

int StandardErrorColumns() {
    winsize size{};
    if (::isatty(STDERR_FILENO) != 1 || ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace plakaru::make
