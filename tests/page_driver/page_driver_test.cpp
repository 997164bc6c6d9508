/*
 * Runs the page driver against real pages in a browser view and checks both what it returns and
 * what the page itself saw. The usual order is to load a fixture page, attach the driver to the
 * view's registered handle and then call it, because a load after the attach leaves the driver
 * without its document. Tables of cases cover the locator rules, once in the engine as it is and
 * once with older behaviour imitated in the driver's script world. A second fixture has a profile
 * of its own, since its renderer is hung and killed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <csignal>
#include <memory>

#include "page_driver_fixture.h"
#include "text/system_texts.h"

namespace plakaru::platform::qt::testing {
namespace {

using namespace std::chrono_literals;

class PageDriverTest : public ::testing::Test {
protected:
    PageDriverTest() {
        view.resize(424, 144);
        view.show();
        handle = browsers.Register(&view);
    }

    QWebEngineView view;
    BrowserRegistry browsers;
    EndingOnlyEventLoop events;
    // Built from the two members above it, so they must stay declared first. Its calls use the
    // default time limit; tests that need another build their own driver on the same registry.
    QtPageDriver driver{browsers, events};
    NativeHandle handle = 0;
};

enum class Operation { SetInputValue, ClickImage, GetImageSrc };

// One row of kCases. Results are strings so that one comparison serves all three operations, and
// the probe then checks the effect from the page's side.
struct DriverCase {
    const char* name;
    std::string body;  // the fixture page's body
    Operation operation;
    std::string locator;  // UTF-8
    std::string text;     // SetInputValue only, UTF-8
    std::string result;   // "true" / "false", or the src
    std::string probe;    // an expression evaluated in the page afterwards; empty: none
    std::string seen;     // what the probe must give
};

// Typed text that would run if it were ever spliced into script or markup.
const std::string kScriptLike =
    "\"); record('code'); (\"</script><img src=x onerror=record('markup')>'+record('concat')+'\\u0022 "
    "\xE2\x80\xA8 ${x}";

const DriverCase kCases[] = {
    {"text field by id; the page sees the text as its value in keyup, blur and change, in that order",
     R"~(<input id=text1 type=text onkeyup="record('keyup:'+this.value)" onblur="record('blur:'+this.value)"
        onchange="record('change:'+this.value)"><input id=text2 type=text>
        <script>document.getElementById('text1').value = 'typed before';</script>)~",
     Operation::SetInputValue, "Id==text1", "我永远支持你", "true",
     "log.join() + '|' + document.getElementById('text2').value",
     "keyup:我永远支持你,blur:我永远支持你,change:我永远支持你|"},
    {"key compared without case, value trimmed", "<input type=text id=text2>", Operation::SetInputValue,
     "iD==  text2 ", "v", "true", "document.getElementById('text2').value", "v"},
    {"a textarea found by getElementById", "<textarea id=text1></textarea>", Operation::SetInputValue,
     "Id==text1", "line", "true", "document.getElementById('text1').value", "line"},
    {"an id with a trailing blank found by the scan", "<input type=text id='text3 '>",
     Operation::SetInputValue, "Id==text3", "three", "true", "document.querySelector('input').value",
     "three"},
    {"only text, password and file inputs are candidates",
     "<input type=checkbox name=q><input type=password name=q>", Operation::SetInputValue, "q", "pw", "true",
     "document.querySelectorAll('input')[0].value + '|' + document.querySelectorAll('input')[1].value",
     "on|pw"},
    {"an empty value matches nothing", "<input type=text id=''>", Operation::SetInputValue, "Id== ", "x",
     "false", "document.querySelector('input').value", ""},
    {"text fields inside a frame are not searched",
     R"~(<iframe srcdoc="<input id=text1 type=text>"></iframe>)~", Operation::SetInputValue, "Id==text1", "x",
     "false", "document.querySelector('iframe').contentDocument.getElementById('text1').value", ""},
    {"script-looking text arrives as that very text and runs nothing", "<input type=text id=text1>",
     Operation::SetInputValue, "Id==text1", kScriptLike, "true",
     "document.getElementById('text1').value + '|' + log.join() + '|' + document.images.length",
     kScriptLike + "||0"},
    {"make button found by its src containing btnmake",
     R"~(<img id=other src="a.gif" onclick="record('other')"><img src="/images/btnmake.gif" onclick="record('make')">)~",
     Operation::ClickImage, "btnmake", "", "true", "log.join()", "make"},
    {"an input button with the id btnmake is no image",
     R"~(<input type=button id=btnmake onclick="record('button')">)~", Operation::ClickImage, "btnmake", "",
     "false", "log.join()", ""},
    {"a make button inside a same-origin frame is found",
     R"~(<img src=a.gif><iframe srcdoc="<img src='btnmake.gif' onclick='parent.record(1)'>"></iframe>)~",
     Operation::ClickImage, "btnmake", "", "true", "log.join()", "1"},
    {"frames of another origin are out of the page's reach",
     R"~(<iframe src="data:text/html,<img src=btnmake.gif>"></iframe>)~", Operation::ClickImage, "btnmake",
     "", "false", "", ""},
    {"two preview images: the first wins, its src absolute",
     R"~(<img src="previewimg_1.gif"><img src="http://127.0.0.1:1/previewimg_2.gif">)~",
     Operation::GetImageSrc, "previewimg", "", "http://127.0.0.1:1/fixture/previewimg_1.gif", "", ""},
    {"an https preview src comes back as it is", R"~(<img id=previewimg src="https://127.0.0.1:1/p.gif">)~",
     Operation::GetImageSrc, "previewimg", "", "https://127.0.0.1:1/p.gif", "", ""},
    {"a data preview src comes back as it is",
     R"~(<img alt=previewimg src="data:image/gif;base64,R0lGODlhAQABAAAAACw=">)~", Operation::GetImageSrc,
     "previewimg", "", "data:image/gif;base64,R0lGODlhAQABAAAAACw=", "", ""},
    {"no preview image gives the empty text", "<img src=a.gif>", Operation::GetImageSrc, "previewimg", "", "",
     "", ""},
    {"a whole number picks the n-th candidate", "<img src=a.gif><img src=b.gif>", Operation::GetImageSrc, "2",
     "", "http://127.0.0.1:1/fixture/b.gif", "", ""},
};

std::string Perform(QtPageDriver& driver, const DriverCase& row) {
    // The driver takes GBK text while the table is written in UTF-8. The addresses it gives back
    // are plain ASCII here, so they compare equal without converting back.
    const Text locator = Gbk(row.locator);
    switch (row.operation) {
        case Operation::SetInputValue:
            return driver.SetInputValue(locator, Gbk(row.text)) ? "true" : "false";
        case Operation::ClickImage:
            return driver.ClickImage(locator) ? "true" : "false";
        case Operation::GetImageSrc:
            return driver.GetImageSrc(locator).str();
    }
    return {};
}

TEST_F(PageDriverTest, FindsFillsAndClicksAsTheLocatorRulesSay) {
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // A fresh page for every row also gives a fresh `log`, so events of one row cannot show up
        // in the next.
        ASSERT_TRUE(Load(view, FixturePage(row.body)));
        // Must follow each load: the attachment belongs to the document that was there at the
        // time, not to the view.
        ASSERT_TRUE(driver.Attach(handle).attached);

        EXPECT_EQ(Perform(driver, row), row.result);
        if (!row.probe.empty()) {
            // Evaluated in the page's own script world and not in the driver's, so it shows what
            // the page's handlers and fields really received.
            EXPECT_EQ(EvaluateInPage(view, QString::fromStdString(row.probe)).toString().toStdString(),
                      row.seen);
        }
    }
}

// An older engine or document mode, made in the driver's own script world: no createEvent,
// dispatchEvent, trim, querySelectorAll, getElementsByClassName or a frame's contentDocument;
// the class attribute only as getAttribute('className'); getAttribute giving a number for a
// numeric attribute and a boolean for readonly and disabled (present or not); getElementById
// also matching a name and ignoring case, giving the first match in document order; and the old
// event API, whose fireEvent notes on the element each event it gets with the value the field
// holds then.
const QString kOldEngine = QStringLiteral(R"~(
    delete HTMLIFrameElement.prototype.contentDocument;
    delete HTMLFrameElement.prototype.contentDocument;
    delete Document.prototype.createEvent;
    delete EventTarget.prototype.dispatchEvent;
    delete String.prototype.trim;
    delete Document.prototype.querySelectorAll;
    delete Element.prototype.querySelectorAll;
    delete Document.prototype.getElementsByClassName;
    var standardGetAttribute = Element.prototype.getAttribute;
    Element.prototype.getAttribute = function (name) {
        if (name === 'class') return null;
        var lower = String(name).toLowerCase();
        if (lower === 'readonly' || lower === 'disabled') return this.hasAttribute(lower);
        var value = standardGetAttribute.call(this, name === 'className' ? 'class' : name);
        return value !== null && /^[0-9]+$/.test(value) ? Number(value) : value;
    };
    Document.prototype.getElementById = function (value) {
        var wanted = String(value).toLowerCase();
        var all = this.getElementsByTagName('*');
        for (var i = 0; i < all.length; i++) {
            if (String(all[i].id).toLowerCase() === wanted ||
                String(standardGetAttribute.call(all[i], 'name')).toLowerCase() === wanted) {
                return all[i];
            }
        }
        return null;
    };
    Document.prototype.createEventObject = function () { return { oldEventObject: true }; };
    Element.prototype.fireEvent = function (name, event) {
        var seen = event && event.oldEventObject ? this.value : 'no event object';
        this.setAttribute('data-fired', (this.getAttribute('data-fired') || '') + name + ':' + seen + ',');
        return true;
    };
    typeof document.createEvent + typeof document.createEventObject +
        typeof document.createElement('iframe').contentDocument)~");

TEST_F(PageDriverTest, WithoutTheStandardEventApiTheOldOneFiresTheSameEventsInTheSameOrder) {
    ASSERT_TRUE(Load(view, FixturePage(R"~(<input id=text1 type=text><input id=text2 class=line type=text>
        <iframe srcdoc="<img src='btnmake.gif' onclick='parent.record(1)'>"></iframe>)~")));
    // The script ends in three typeof results joined together: no createEvent, a
    // createEventObject, no contentDocument. This proves the imitation is in force. It comes after
    // the load, which would bring back the standard functions, and applies to the driver's world
    // only, so the probes in the page's world still have them.
    ASSERT_EQ(EvaluateInPage(view, kOldEngine, QWebEngineScript::ApplicationWorld).toString(),
              QStringLiteral("undefinedfunctionundefined"));
    ASSERT_TRUE(driver.Attach(handle).attached);

    // The blanks around the value must be trimmed although String.prototype.trim has been removed.
    // An ASCII locator is the same in GBK, so it needs no conversion.
    EXPECT_TRUE(driver.SetInputValue("Id== text1 ", Gbk("旧的")));
    // The two script worlds share the elements but not their script objects, so the imitated
    // fireEvent leaves its notes in an attribute. Each note holds the field's value at that
    // moment: the text must be in place before onkeyup, and a call without an event object would
    // read "no event object".
    EXPECT_EQ(EvaluateInPage(view, "document.getElementById('text1').getAttribute('data-fired')")
                  .toString()
                  .toStdString(),
              "onkeyup:旧的,onblur:旧的,onchange:旧的,");
    // The button is inside a frame, which has to be reached without contentDocument.
    EXPECT_TRUE(driver.ClickImage("btnmake"));
    EXPECT_EQ(EvaluateInPage(view, "log.join()").toString().toStdString(), "1");

    // The class attribute, by key and by bare text, under its old name.
    EXPECT_TRUE(driver.SetInputValue("ClassName==line", Gbk("按类")));
    EXPECT_TRUE(driver.SetInputValue("line", Gbk("按文字")));
    // Both calls write to the same field, so only the second text can be seen here; the first call
    // is judged by its return value.
    EXPECT_EQ(EvaluateInPage(view, "document.getElementById('text2').value").toString().toStdString(),
              "按文字");
}

// A page with two text fields, the first of them a decoy. The expected "|old" means that the first
// stayed empty and the second got the text.
struct OldModeCase {
    const char* name;
    const char* body;
    const char* locator;
    const char* values;  // the two fields' values afterwards, joined by '|'
};

// Only the second field is the one the locator means.
const OldModeCase kOldModeCases[] = {
    {"getElementById finding a name first: the field with that id is found by the scan",
     "<input type=text name=text1><input type=text id=text1>", "Id==text1", "|old"},
    {"getElementById ignoring case: the field whose id is the value exactly is found by the scan",
     "<input type=text id=TEXT1><input type=text id=text1>", "Id==text1", "|old"},
    {"an attribute given as a number", "<input type=text><input type=text maxlength=8>", "MaxLength==8",
     "|old"},
    {"an attribute given as a boolean", "<input type=text><input type=text readonly>", "ReadOnly==true",
     "|old"},
};

// For Id==text1 the imitated getElementById returns the decoy, so the driver must check the id it
// got and go on to scan the fields. For MaxLength==8 and ReadOnly==true the attribute arrives as
// the number 8 and the boolean true, which match only once turned into text.
TEST_F(PageDriverTest, InOldDocumentModesAttributesAreReadAsTextAndOnlyAnExactIdCounts) {
    for (const auto& row : kOldModeCases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Load(view, FixturePage(row.body)));
        ASSERT_EQ(EvaluateInPage(view, kOldEngine, QWebEngineScript::ApplicationWorld).toString(),
                  QStringLiteral("undefinedfunctionundefined"));
        ASSERT_TRUE(driver.Attach(handle).attached);

        EXPECT_TRUE(driver.SetInputValue(row.locator, Gbk("old")));
        // querySelectorAll works here because it was removed only from the driver's world.
        EXPECT_EQ(EvaluateInPage(view,
                                 "document.querySelectorAll('input')[0].value + '|' + "
                                 "document.querySelectorAll('input')[1].value")
                      .toString()
                      .toStdString(),
                  row.values);
    }
}

TEST_F(PageDriverTest, AHandleThatIsNoBrowserIsRefusedAndLeavesNothingAttached) {
    auto gone = std::make_unique<QWebEngineView>();
    // A handle that was valid once and whose view is then destroyed, beside zero and a number that
    // Register did not give out.
    const NativeHandle goneHandle = browsers.Register(gone.get());
    gone.reset();
    // The page has the field and the image asked for below, so the calls can come back empty only
    // because nothing is attached.
    ASSERT_TRUE(Load(view, FixturePage("<input type=text id=text1><img src=previewimg.gif>")));

    for (const NativeHandle notABrowser : {NativeHandle{0}, NativeHandle{12345}, goneHandle}) {
        SCOPED_TRACE(notABrowser);
        // Attached properly again in each round, so that the refused attach has an earlier
        // attachment to drop. Were it kept, the two calls at the end would succeed.
        ASSERT_TRUE(driver.Attach(handle).attached);
        const AttachResult result = driver.Attach(notABrowser);
        EXPECT_FALSE(result.attached);
        EXPECT_EQ(result.error, Text(texts::kBrowserHandleInvalid));
        EXPECT_FALSE(driver.SetInputValue("Id==text1", "x"));
        EXPECT_EQ(driver.GetImageSrc("previewimg"), Text());
    }
}

TEST_F(PageDriverTest, CallsActOnTheDocumentsOfTheLastAttach) {
    ASSERT_TRUE(Load(view, FixturePage("<img src=previewimg_a.gif>")));
    ASSERT_TRUE(driver.Attach(handle).attached);
    // Replaces the document without telling the driver. Its next call must come back empty and not
    // quietly read the new page's image.
    ASSERT_TRUE(Load(view, FixturePage("<img src=previewimg_b.gif>")));

    EXPECT_EQ(driver.GetImageSrc("previewimg"), Text()) << "the attached document is gone";
    ASSERT_TRUE(driver.Attach(handle).attached);
    EXPECT_EQ(driver.GetImageSrc("previewimg"), Text("http://127.0.0.1:1/fixture/previewimg_b.gif"));
}

TEST_F(PageDriverTest, ALateAnswerNeverEndsAnotherCallsWait) {
    // A short limit, since this test waits it out once.
    QtPageDriver quick{browsers, events, 2000ms};
    HeldResponseServer server;
    ASSERT_TRUE(Load(view, FixturePage("<img src=first.gif><img src=second.gif>")));
    ASSERT_TRUE(quick.Attach(handle).attached);
    // The page's own script waits for an answer that the server holds back: the renderer is busy.
    view.page()->runJavaScript(
        QStringLiteral("var x = new XMLHttpRequest(); x.open('GET', 'http://127.0.0.1:%1/', false);"
                       "try { x.send(); } catch (e) {}")
            .arg(server.Port()),
        QWebEngineScript::MainWorld);
    // The request's arrival proves that the page's script is inside its synchronous send. Without
    // this wait the next call might still be answered before the renderer is busy.
    ASSERT_TRUE(server.WaitForRequest());

    // The driver gives up after 2 s, but its script stays queued in the renderer and will answer
    // once the page is released.
    EXPECT_EQ(quick.GetImageSrc("first"), Text()) << "no answer within the limit";
    server.Release();
    // The first call's answer arrives while the next attach waits; the attach still gets its own.
    EXPECT_TRUE(quick.Attach(handle).attached);
    // The two calls ask for different images so that a mix-up shows: the late answer to the first
    // would be first.gif.
    EXPECT_EQ(quick.GetImageSrc("second"), Text("http://127.0.0.1:1/fixture/second.gif"));
}

// A page in a profile of its own, so that hanging and killing its renderer touches no other test.
class UnansweringPageTest : public ::testing::Test {
protected:
    UnansweringPageTest() {
        // The page belongs to the view but uses the profile, which must outlive it. Members are
        // destroyed in reverse order, so the profile has to stay declared before the view.
        view.setPage(new QWebEnginePage(&profile, &view));
        view.resize(424, 144);
        view.show();
        handle = browsers.Register(&view);
    }
    // Gives the time the call took.
    template <typename Call>
    qint64 Timed(Call call) {
        QElapsedTimer timer;
        timer.start();
        call();
        return timer.elapsed();
    }

    QWebEngineProfile profile;
    QWebEngineView view;
    BrowserRegistry browsers;
    EndingOnlyEventLoop events;
    NativeHandle handle = 0;
};

TEST_F(UnansweringPageTest, CallsComeBackEmptyWhenThePageCannotAnswer) {
    // Two drivers on one page: 4 s is short enough to wait out, while 60 s is so long that a
    // return within 30 s must have another cause than the limit.
    QtPageDriver quick{browsers, events, 4000ms};
    QtPageDriver patient{browsers, events, 60s};
    ASSERT_TRUE(Load(view, FixturePage("<input type=text id=text1><img src=previewimg.gif>")));
    ASSERT_TRUE(quick.Attach(handle).attached);
    // Both attach before the hang, because an attach needs an answer from the page as well.
    ASSERT_TRUE(patient.Attach(handle).attached);
    view.load(QUrl(QStringLiteral("chrome://hang")));  // the renderer stops answering for good

    EXPECT_EQ(quick.GetImageSrc("previewimg"), Text()) << "the limit ends the wait";
    // Behind the call the page has left unanswered, the next call gives up at once.
    EXPECT_LT(Timed([&] { EXPECT_FALSE(quick.SetInputValue("Id==text1", "x")); }), 2000);

    // Long before the patient limit, the program ending or the renderer dying ends the wait.
    QTimer::singleShot(200ms, [this] { events.ending = true; });
    // The timer can set `ending` during the call only because the driver keeps processing events
    // while it waits.
    EXPECT_LT(Timed([&] { EXPECT_FALSE(patient.ClickImage("previewimg")); }), 30000);
    // Cleared again so that the next wait is ended by the renderer's death and not by this flag.
    events.ending = false;
    const qint64 renderer = view.page()->renderProcessPid();
    // Must stop the test here: kill() with 0 would signal the test's own process group, and with
    // -1 nearly every process it may signal.
    ASSERT_GT(renderer, 0);
    // The process id is copied into the lambda, so the signal goes to the renderer that was
    // running when it was read.
    QTimer::singleShot(200ms, [renderer] { ::kill(static_cast<pid_t>(renderer), SIGKILL); });
    EXPECT_LT(Timed([&] { EXPECT_EQ(patient.GetImageSrc("previewimg"), Text()); }), 30000);

    // With the renderer gone, calls do not wait at all for an answer that cannot come.
    EXPECT_LT(Timed([&] { EXPECT_EQ(patient.GetImageSrc("previewimg"), Text()); }), 30000);
}

}  // namespace
}  // namespace plakaru::platform::qt::testing

int main(int argc, char** argv) {
    // Listing the tests needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Like the platform choice above, this takes effect only if set before the application object
    // is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Has to exist before a fixture creates its view, and stays alive until the tests have run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
