// The script text the Windows program hands the browser control, run as built in the browser
// engine here. The control's script engine is never run on our machines, so this is where the
// calls the Windows code makes meet a real page: each row builds its calls with the Windows
// code's own functions (the call, PageCallScript, DriverScript), runs the resulting text in the
// page's own script world (the control runs it there, through the document window's eval), and
// reads the answer as the Windows code reads it.
//
// Every row starts from a freshly loaded demo generator page that nothing has attached: that is
// the state a page that lives in no window is always in when the maker drives it. A hidden
// page's rows load the page without its pictures, as the Windows hidden page does (its
// container answers the control's ambient download control without DLCTL_DLIMAGES, and "if
// DLCTL_DLIMAGES is not set, the control does not download images"): its preview is found, with
// its address, and never loaded.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>
#include <string>
#include <vector>

#include "page_driver_fixture.h"
#include "backends/win32/page_call.h"
#include "site_server.h"

namespace plakaru::platform::win32 {
namespace {

using qt::testing::EvaluateInPage;
using qt::testing::Gbk;

// What one call answers, written as the Windows code reads the control's answer: a boolean,
// a number (attach: the documents found), or a string (the address; the image state's string
// as ParseImageStateText reads it: "found loaded address").
struct Step {
    PageCall call;
    std::string answer;  // "true", "false", "documents", or the expected string
};

// The page a row drives: a hidden page loads no pictures, the main window's page does.
enum class Page { Hidden, Main };

struct Row {
    const char* name;
    Page page;
    std::vector<Step> steps;
    std::string probe = {};  // evaluated in the page afterwards; empty: none
    std::string seen = {};   // what the probe must give
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

const std::string kLine = "我永远支持你";  // UTF-8
// The same line as encodeURIComponent writes it into the preview's address.
const std::string kEncodedLine = "%E6%88%91%E6%B0%B8%E8%BF%9C%E6%94%AF%E6%8C%81%E4%BD%A0";

// "ORIGIN" in an expected string stands for the demo site's origin.
std::vector<Row> Rows() {
    const Text field1 = Gbk("Id==text1");
    const Text field4 = Gbk("Id==text4");
    const Text make = Gbk("btnmake");
    const Text preview = Gbk("previewimg");
    const Text line = Gbk(kLine);
    return {
        {"hidden page: a field is set without any attach before",
         Page::Hidden,
         {{hidden_page_calls::SetInputValue(field1, line), "true"}},
         "document.getElementById('text1').value",
         kLine},
        {"hidden page: the make image is clicked and the page makes its new preview address",
         Page::Hidden,
         {{hidden_page_calls::SetInputValue(field4, line), "true"},
          {hidden_page_calls::ClickImage(make), "true"}},
         "document.getElementById('previewimg').src",
         "ORIGIN/render/white-card.jpg?l1=&l2=&l3=&l4=" + kEncodedLine},
        {"hidden page: the preview is read as found, not loaded, and its address",
         Page::Hidden,
         {{hidden_page_calls::ReadImage(preview), "10ORIGIN/render/white-card.jpg?l1=&l2=&l3=&l4="}}},
        {"hidden page: the new address is read right after the click",
         Page::Hidden,
         {{hidden_page_calls::SetInputValue(field1, line), "true"},
          {hidden_page_calls::ClickImage(make), "true"},
          {hidden_page_calls::ReadImage(preview),
           "10ORIGIN/render/white-card.jpg?l1=" + kEncodedLine + "&l2=&l3=&l4="}}},
        {"hidden page: an image the page does not have is read as not found",
         Page::Hidden,
         {{hidden_page_calls::ReadImage(Gbk("Id==nothing")), "00"}}},
        {"main window: attach, then set a field, click and read the preview's address",
         Page::Main,
         {{main_page_calls::Attach(), "documents"},
          {main_page_calls::SetInputValue(field1, line), "true"},
          {main_page_calls::ClickImage(make), "true"},
          {main_page_calls::GetImageSrc(preview),
           "ORIGIN/render/white-card.jpg?l1=" + kEncodedLine + "&l2=&l3=&l4="}}},
    };
}

std::string Expected(std::string text, const std::string& origin) {
    const std::string marker = "ORIGIN";
    if (const auto at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), origin);
    return text;
}

// The answer as the Windows code takes it from the control's VARIANT: VT_BOOL, a number, or a
// BSTR; the image state's string goes through the Windows parser and is written back the same way.
std::string AnswerAsRead(const QVariant& answer, const PageCall& call) {
    if (answer.typeId() == QMetaType::Bool) return answer.toBool() ? "true" : "false";
    if (answer.typeId() == QMetaType::Double || answer.typeId() == QMetaType::Int)
        return answer.toDouble() >= 1 ? "documents" : "no documents";
    if (answer.typeId() != QMetaType::QString) return "<nothing>";
    const std::wstring text = answer.toString().toStdWString();
    if (call.operation != "getImageStateText") return answer.toString().toStdString();
    const auto state = ParseImageStateText(text);
    if (!state) return "<unparsed>";
    return std::string(state->found ? "1" : "0") + (state->loaded ? "1" : "0") +
           QString::fromStdWString(state->src).toStdString();
}

class WindowsPageCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        site_ = demosite::SiteServer::Start(0, QString(), error);
        ASSERT_TRUE(site_) << error.toStdString();
        origin_ = QStringLiteral("http://127.0.0.1:%1").arg(site_->Port()).toStdString();
    }

    // A new view showing the white card's generator page, loaded and never attached; a hidden
    // page's without its pictures.
    ::testing::AssertionResult LoadFreshPage(QWebEngineView& view, Page page = Page::Main) const {
        view.settings()->setAttribute(QWebEngineSettings::AutoLoadImages, page == Page::Main);
        return qt::testing::LoadUrl(view, QUrl(QString::fromStdString(origin_ + "/t/white-card.html")));
    }

    std::unique_ptr<demosite::SiteServer> site_;
    std::string origin_;
};

TEST_F(WindowsPageCallsTest, EveryCallTheWindowsCodeSendsWorksOnAFreshGeneratorPage) {
    const std::wstring script = DriverScript();
    ASSERT_FALSE(script.empty());
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row);
        QWebEngineView view;
        ASSERT_TRUE(LoadFreshPage(view, row.page));
        for (const Step& step : row.steps) {
            const QString text = QString::fromStdWString(PageCallScript(script, step.call));
            const std::string answer = AnswerAsRead(EvaluateInPage(view, text), step.call);
            EXPECT_EQ(answer, Expected(step.answer, origin_)) << "call: " << PageCallData(step.call);
        }
        if (!row.probe.empty()) {
            EXPECT_EQ(EvaluateInPage(view, QString::fromStdString(row.probe)).toString().toStdString(),
                      Expected(row.seen, origin_));
        }
    }
}

// The watch a page that lives in no window starts, as the Windows code sends it. The control
// gives the page's script the host's external object as window.external (what the host answers
// to IDocHostUIHandler::GetExternal), and the script calls its method by name; here a script
// object of the page's own stands in for it, in the same world. It is called once for each new
// address of the preview, not for a click that leaves the address as it was.
TEST_F(WindowsPageCallsTest, TheWatchCallsTheHostsExternalObjectOnEachNewPreviewAddress) {
    const std::wstring script = DriverScript();
    QWebEngineView view;
    ASSERT_TRUE(LoadFreshPage(view, Page::Hidden));
    ASSERT_EQ(
        EvaluateInPage(view, QStringLiteral("window.external = { plakaruImageAddressChanged: function () {"
                                            " window.told = (window.told || 0) + 1; } };"
                                            " typeof window.external.plakaruImageAddressChanged"))
            .toString(),
        QStringLiteral("function"));
    const auto told = [&view] {
        return EvaluateInPage(view, QStringLiteral("String(window.told || 0)")).toString();
    };
    const auto run = [&](const PageCall& call) {
        return EvaluateInPage(view, QString::fromStdWString(PageCallScript(script, call)));
    };

    const QVariant answer = run(hidden_page_calls::WatchImage(Gbk("previewimg")));
    ASSERT_EQ(answer.typeId(), QMetaType::QString)
        << PageCallData(hidden_page_calls::WatchImage(Gbk("previewimg")));
    const auto watched = ParseWatchedImageText(answer.toString().toStdWString());
    ASSERT_TRUE(watched.has_value()) << answer.toString().toStdString();
    EXPECT_TRUE(watched->image.found);
    EXPECT_FALSE(watched->image.loaded) << "a hidden page loads no pictures";
    EXPECT_TRUE(watched->watched) << "the engine has MutationObserver";
    EXPECT_EQ(QString::fromStdWString(watched->image.src).toStdString(),
              origin_ + "/render/white-card.jpg?l1=&l2=&l3=&l4=");
    EXPECT_EQ(told(), QStringLiteral("0"));

    const struct {
        const char* name;
        bool writeLine;
        const char* toldAfter;
    } rows[] = {
        {"a line written and the make image clicked: a new address", true, "1"},
        {"clicked again with the same line: the same address", false, "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.writeLine) {
            EXPECT_EQ(run(hidden_page_calls::SetInputValue(Gbk("Id==text1"), Gbk(kLine))), true);
        }
        EXPECT_EQ(run(hidden_page_calls::ClickImage(Gbk("btnmake"))), true);
        // The observer's callback runs once the click's script has ended, before the next script.
        EXPECT_EQ(told(), QString::fromLatin1(row.toldAfter));
    }
    // Unknown answers are no watch.
    EXPECT_FALSE(ParseWatchedImageText(L"11").has_value());
    EXPECT_FALSE(ParseWatchedImageText(L"11xhttp://a/").has_value());
    EXPECT_FALSE(ParseWatchedImageText(L"11nhttp://a/")->watched);
}

}  // namespace
}  // namespace plakaru::platform::win32

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
