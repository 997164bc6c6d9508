// HttpFetch as the program downloads: on the libcurl client and the real Qt event loop, with a
// window open, so that every event pass is one of the program's own. Keeps the whole body in
// memory, then writes it to standard output.
//
//   qt_loop_fetch ADDRESS

#include <QApplication>
#include <QWidget>
#include <cstdio>

#include "backends/curl/curl_internet_client.h"
#include "backends/qt/qt_event_loop.h"
#include "web/http_fetch.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: qt_loop_fetch ADDRESS\n", stderr);
        return 2;
    }
    // Users download on a display server, and so does this: never offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("qt_loop_fetch: no display (run it under xvfb-run -a)\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    QWidget window;
    window.resize(400, 300);
    window.show();
    plakaru::platform::qt::QtEventLoop events;
    events.ProcessPendingEvents();  // the window is up before the download starts
    plakaru::platform::curl::CurlInternetClient internet(events);
    const plakaru::Bytes body = plakaru::web::HttpFetch(internet, events, plakaru::Text(argv[1]));
    if (!body.empty()) std::fwrite(body.view().data(), 1, body.size(), stdout);
    return body.empty() ? 1 : 0;
}
