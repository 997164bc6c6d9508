// Waits for a top-level window of the given size to be mapped on the X display and prints the
// moment the X server reported it (milliseconds of the system clock, as `date +%s%3N` gives).
// It prints "ready" once it listens, so a script starts the program after that line. Polling
// with xdotool sees a window only at its next look, some milliseconds late; the server's
// notification comes at once.
// Usage: window_mapped WIDTHxHEIGHT [seconds to wait, default 30]

#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

struct Size {
    int width = 0;
    int height = 0;
};

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    Size wanted;
    if (argc < 2 || std::sscanf(argv[1], "%dx%d", &wanted.width, &wanted.height) != 2) {
        std::fprintf(stderr, "usage: window_mapped WIDTHxHEIGHT [seconds]\n");
        return 2;
    }
    const long long deadline = NowMs() + 1000LL * (argc > 2 ? std::atoi(argv[2]) : 30);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> x(xcb_connect(nullptr, nullptr),
                                                                         &xcb_disconnect);
    if (xcb_connection_has_error(x.get())) {
        std::fprintf(stderr, "window_mapped: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.get())).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.get(), root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));  // listening now
    std::printf("ready\n");
    std::fflush(stdout);

    std::map<xcb_window_t, Size> sizes;  // the top-level windows' sizes as the server reports them
    pollfd descriptor{xcb_get_file_descriptor(x.get()), POLLIN, 0};
    while (NowMs() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.get())) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, &free);
            switch (event->response_type & 0x7F) {
                case XCB_CREATE_NOTIFY: {
                    const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    sizes[created->window] = {created->width, created->height};
                    break;
                }
                case XCB_CONFIGURE_NOTIFY: {
                    const auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                    sizes[configured->window] = {configured->width, configured->height};
                    break;
                }
                case XCB_MAP_NOTIFY: {
                    const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    const Size size = sizes[mapped->window];
                    if (size.width == wanted.width && size.height == wanted.height) {
                        std::printf("%lld\n", NowMs());
                        return 0;
                    }
                    break;
                }
                default:
                    break;
            }
        }
        if (xcb_connection_has_error(x.get())) return 1;
        poll(&descriptor, 1, 100);
    }
    std::fprintf(stderr, "window_mapped: no %dx%d window was mapped\n", wanted.width, wanted.height);
    return 1;
}
