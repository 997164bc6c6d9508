// Linked into every test binary that runs the browser engine. The engine refuses to start its
// sandbox as root, and our test machines run as root, so the sandbox is switched off for that
// case only, before main() and so before the engine reads its settings. Anyone else runs the
// tests with the sandbox on. The program itself never switches it off (tests/house checks).

#include <unistd.h>

#include <cstdlib>

namespace {

const bool kSandboxSettled = [] {
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    return true;
}();

}  // namespace
