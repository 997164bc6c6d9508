// LoadCatalogue of 10,000 and 100,000 lines served from loopback into the real report list and
// combo box, next to the same appends made straight on the widgets. Prints the times and the
// two ratios that matter: 100,000 lines against 10,000, and the routine against the widgets.

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/layouts.h"
#include "catalogue/catalogue.h"
#include "fakes/fake_platform.h"
#include "loopback_server.h"
#include "platform/curl/curl_internet_client.h"
#include "platform/linux/gbk_codec.h"
#include "platform/qt/browser_registry.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_form.h"

namespace {

using namespace plakaru;
using Clock = std::chrono::steady_clock;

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

// LoadCatalogue into a fresh main window, then one event pass so the list lays itself out.
double TimeLoadCatalogue(Context& ctx) {
    ctx.form.CreateWindow(app::MainWindowLayout(), {});
    const auto start = Clock::now();
    catalogue::LoadCatalogue(ctx);
    QCoreApplication::processEvents();
    const double ms = Milliseconds(Clock::now() - start);
    ctx.form.DestroyWindow(kMainWindow);
    QCoreApplication::processEvents();
    return ms;
}

// The same rows and items appended straight on a tree widget and a combo box.
double TimeDirectAppends(int lines) {
    QTreeWidget list;
    list.setColumnCount(3);
    QComboBox combo;
    list.show();
    combo.show();
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    for (int n = 1; n <= lines; ++n) {
        auto* item = new QTreeWidgetItem();
        list.addTopLevelItem(item);
        item->setText(0, QString::number(n));
        item->setText(1, QStringLiteral("【举牌模板%1】").arg(n));
        item->setText(2, QStringLiteral("http://127.0.0.1:18080/t/%1.html").arg(n));
        combo.addItem(item->text(1));
    }
    QCoreApplication::processEvents();
    return Milliseconds(Clock::now() - start);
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
                unused.skin};

    double routine[2] = {};
    double direct[2] = {};
    const int sizes[2] = {10'000, 100'000};
    for (int i = 0; i < 2; ++i) {
        page = CataloguePage(sizes[i]);
        routine[i] = TimeLoadCatalogue(ctx);
        direct[i] = TimeDirectAppends(sizes[i]);
        std::printf("%7d lines: LoadCatalogue %8.1f ms   straight on the widgets %8.1f ms   ratio %.2f\n",
                    sizes[i], routine[i], direct[i], routine[i] / direct[i]);
    }
    std::printf("100,000 against 10,000 lines: LoadCatalogue x%.1f (linear: x10, limit x12)\n",
                routine[1] / routine[0]);
    return 0;
}
