// LoadCatalogue of 10,000 and 100,000 lines served from loopback into the real report list and
// combo box, next to the same appends made straight on the same widgets. Prints the times and
// the two ratios that matter: 100,000 lines against 10,000, and the routine against the widgets.
//
// Each size runs one untimed round first (it starts the browser engine of the main window, as
// the program has by the time it loads the catalogue, and warms the heap for both sides), then
// kRounds timed rounds; the medians are printed. The HTTP fetch is timed on its own as well, to
// show how much of the load it takes; the ratio still compares the whole load.

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/layouts.h"
#include "catalogue/catalogue.h"
#include "fakes/fake_platform.h"
#include "loopback_server.h"
#include "backends/curl/curl_internet_client.h"
#include "platform/gbk_codec.h"
#include "backends/qt/browser_registry.h"
#include "backends/qt/control_factory.h"
#include "backends/qt/qt_event_loop.h"
#include "backends/qt/qt_form.h"
#include "web/http_fetch.h"

namespace {

using namespace plakaru;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;

std::string CataloguePage(int lines) {
    std::string page;
    const std::string title = platform::Utf8ToGbk("举牌模板");
    for (int n = 1; n <= lines; ++n) {
        page +=
            title + std::to_string(n) + "---http://127.0.0.1:18080/t/" + std::to_string(n) + ".html----jpg";
        if (n < lines) page += "\r\n";
    }
    return page;
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The catalogue page alone, fetched the way LoadCatalogue fetches it.
double TimeFetch(Context& ctx) {
    const Text address = Text("http://") + ctx.settings.siteHost + "/qmzt/vornelk/shuju.html";
    const auto start = Clock::now();
    const Text page = web::HttpFetchText(ctx.internet, ctx.events, address);
    return Milliseconds(Clock::now() - start);
}

// LoadCatalogue into a fresh main window, then one event pass so the list lays itself out.
double TimeLoadCatalogue(Context& ctx) {
    ctx.form.CreateWindow(app::MainWindowLayout(), {});
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    catalogue::LoadCatalogue(ctx);
    QCoreApplication::processEvents();
    const double ms = Milliseconds(Clock::now() - start);
    ctx.form.DestroyWindow(kMainWindow);
    QCoreApplication::processEvents();
    return ms;
}

template <typename T>
T* BuildFromLayout(const platform::WindowLayout& layout, std::string_view name, QWidget* window) {
    const auto row = std::find_if(layout.controls.begin(), layout.controls.end(),
                                  [name](const platform::ControlRow& r) { return r.name == name; });
    return static_cast<T*>(platform::qt::BuildControl(*row, window, window));
}

// The same rows and items appended straight on a list and a combo box built from the same
// layout rows, in a hidden window like the main window at its first load.
double TimeDirectAppends(int lines) {
    const platform::WindowLayout layout = app::MainWindowLayout();
    QWidget window;
    auto* list = BuildFromLayout<QTreeWidget>(layout, "超级列表框1", &window);
    auto* combo = BuildFromLayout<QComboBox>(layout, "组合框1", &window);
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    for (int n = 1; n <= lines; ++n) {
        auto* item = new QTreeWidgetItem();
        list->addTopLevelItem(item);
        item->setText(0, QString::number(n));
        item->setText(1, QStringLiteral("【举牌模板%1】").arg(n));
        item->setText(2, QStringLiteral("http://127.0.0.1:18080/t/%1.html").arg(n));
        combo->addItem(item->text(1));
    }
    QCoreApplication::processEvents();
    return Milliseconds(Clock::now() - start);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::string page;
    testing::LoopbackServer server(
        [&page](const std::string&, int) { return testing::Reply(testing::HttpResponse("200 OK", page)); });
    platform::qt::QtEventLoop events;
    platform::qt::SystemClock clock;
    platform::qt::BrowserRegistry browsers;
    platform::qt::QtForm form(browsers, "about:blank");
    platform::curl::CurlInternetClient internet(events);
    fakes::FakePlatform unused;  // services the catalogue load does not touch
    Context ctx{form,
                events,
                unused.messages,
                internet,
                unused.pageDriver,
                unused.moduleLoader,
                unused.files,
                clock,
                {Text("127.0.0.1:" + std::to_string(server.port())), "about:blank"},
                unused.skin,
                unused.fileDialogs};

    double load[2] = {};
    const int sizes[2] = {10'000, 100'000};
    for (int i = 0; i < 2; ++i) {
        page = CataloguePage(sizes[i]);
        std::vector<double> fetches, loads, directs;
        for (int round = 0; round <= kRounds; ++round) {
            const double fetch = TimeFetch(ctx);
            const double routine = TimeLoadCatalogue(ctx);
            const double direct = TimeDirectAppends(sizes[i]);
            if (round == 0) continue;  // the warm-up round
            fetches.push_back(fetch);
            loads.push_back(routine);
            directs.push_back(direct);
        }
        load[i] = Median(loads);
        const double fetch = Median(fetches);
        const double direct = Median(directs);
        std::printf(
            "%7d lines: LoadCatalogue %7.1f ms (the fetch alone %6.1f ms)   straight on the widgets %7.1f ms"
            "   ratio %.2f (without the fetch %.2f)\n",
            sizes[i], load[i], fetch, direct, load[i] / direct, (load[i] - fetch) / direct);
    }
    std::printf("100,000 against 10,000 lines: LoadCatalogue x%.1f (linear: x10, limit x12)\n",
                load[1] / load[0]);
    return 0;
}
