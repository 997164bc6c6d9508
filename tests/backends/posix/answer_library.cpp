// A small library for the loader tests, built twice with different answers (ANSWER).

extern "C" {

int Answer() {
    return ANSWER;
}

static int* unloadFlag = nullptr;

// The flag is set when the library leaves the process.
void WatchUnload(int* flag) {
    unloadFlag = flag;
}

__attribute__((destructor)) static void MarkUnloaded() {
    if (unloadFlag != nullptr) *unloadFlag = 1;
}
}
