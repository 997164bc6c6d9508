#include "picture_fixture.h"

#include "picture/generate.h"
#include "picture/preview.h"
#include "picture/saving.h"
#include "picture/template_choice.h"

namespace plakaru::picture::testing {

using platform::ControlKind;
using platform::ControlRow;
using platform::EventKind;

// With one row in the list, row 0 passes while -1 and 1 fail the test. The failure does not stop
// the handler: the read still goes on to the fake.
Text RowCheckingForm::GetCell(platform::ControlRef ref, int row, int column) const {
    if (row < 0 || row >= RowCount(ref)) ADD_FAILURE() << "read of row " << row << " outside the list";
    return FakeForm::GetCell(ref, row, column);
}

// Logs the newest entry of calls, so it must run right after that entry is added and before
// anything can add another; calls must not be empty.
void LoggingPageDriver::Record() {
    log_.push_back("Page " + calls.back());
    callTimesMs.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now.time_since_epoch()).count());
}

platform::AttachResult LoggingPageDriver::Attach(platform::NativeHandle browser) {
    auto result = FakePageDriver::Attach(browser);
    Record();
    return result;
}

bool LoggingPageDriver::SetInputValue(const Text& locator, const Text& value) {
    const bool result = FakePageDriver::SetInputValue(locator, value);
    Record();
    return result;
}

bool LoggingPageDriver::ClickImage(const Text& locator) {
    // Adds its own entry instead of going through the base class, so that the hook can be held
    // back until Record has used it.
    calls.push_back("ClickImage " + locator.str());
    Record();
    if (onClick) onClick();  // after the record, so what the click sets off is logged after it
    return true;
}

Text LoggingPageDriver::GetImageSrc(const Text& locator) {
    Text result = FakePageDriver::GetImageSrc(locator);
    Record();
    return result;
}

// Runs the base request first, because the log line is built from the entry it leaves at the end
// of requests. A path of /p.gif on port 80 gives "Fetch GET img.test:80/p.gif".
bool LoggingWeb::SendRequest(platform::InternetHandle request, const Text& headers, const Bytes& body) {
    const bool sent = FakeWeb::SendRequest(request, headers, body);
    const Request& made = requests.back();
    const std::string hostPortPath = made.host + ":" + std::to_string(made.port) + made.path;
    log_.push_back("Fetch " + made.method + " " + hostPortPath);
    // The hook may send a nested request and make requests grow, so it gets the separate string,
    // and the made reference is not used after this point.
    if (onFetch) onFetch(hostPortPath);
    return sent;
}

namespace {

platform::WindowLayout MainWindowLayout() {
    // The second picture box starts hidden, and the combo box starts with one item ahead of the
    // templates, so the first template added is item 1 while its list row is 0.
    std::vector<ControlRow> rows = {
        {.name = "图片框1", .kind = ControlKind::PictureBox},
        {.name = "图片框2", .kind = ControlKind::PictureBox, .visible = false},
        {.name = "标签15", .kind = ControlKind::Label, .text = "waiting"},
        {.name = "编辑框1", .kind = ControlKind::EditBox},
        {.name = "编辑框2", .kind = ControlKind::EditBox},
        {.name = "编辑框3", .kind = ControlKind::EditBox},
        {.name = "编辑框4", .kind = ControlKind::EditBox},
        {.name = "编辑框_地址", .kind = ControlKind::EditBox},
        {.name = "超文本浏览框1", .kind = ControlKind::Browser},
        {.name = "时钟1", .kind = ControlKind::Timer},
        {.name = "组合框1", .kind = ControlKind::ComboBox, .items = {"<placeholder>"}},
        {.name = "超级列表框1",
         .kind = ControlKind::ReportList,
         .columns = {{"id", 50}, {"title", 200}, {"address", 300}}},
        {.name = "按钮1", .kind = ControlKind::Button},
        {.name = "按钮3", .kind = ControlKind::Button},
        {.name = "按钮5", .kind = ControlKind::Button},
    };
    return {.name = kMainWindow,
            .caption = "main",
            .outer = {},
            .client = {},
            .visible = true,
            .controls = std::move(rows)};
}

}  // namespace

PictureTest::PictureTest() {
    const platform::EventTable events = {
        {"按钮1", EventKind::Clicked, [this] { GeneratePicture(ctx); }},
        {"按钮3", EventKind::Clicked, [this] { SavePicture(ctx); }},
        {"图片框1", EventKind::SaveAsChosen, [this] { SavePictureAs(ctx); }},
        {"按钮5", EventKind::Clicked, [this] { ReadPreview(ctx); }},
        {"时钟1", EventKind::Tick, [this] { PreviewTimerTick(ctx); }},
        {"超文本浏览框1", EventKind::PageLoaded, [this] { OnPageLoaded(ctx); }},
        {"组合框1", EventKind::SelectionChanged, [this] { ChooseTemplate(ctx); }},
        {"组合框1", EventKind::SelectionChangedByKeyboard, [this] { ChooseTemplateByKeyboard(ctx); }},
    };
    form.CreateWindow(MainWindowLayout(), events);
    Control("图片框1").picture = kDesignPicture;
    Control("超文本浏览框1").address = kHome;
    form.log.clear();
}

// Row 0 gets the id "1". Clearing the log also drops page and download entries, so add templates
// before the action under test.
void PictureTest::AddTemplate(const Text& title, const Text& address) {
    const platform::ControlRef list{kMainWindow, "超级列表框1"};
    const int row = form.AppendRow(list);
    form.SetCell(list, row, 0, Text(std::to_string(row + 1)));
    form.SetCell(list, row, 1, title);
    form.SetCell(list, row, 2, address);
    form.AddItem({kMainWindow, "组合框1"}, title);
    form.log.clear();
}

void PictureTest::Fire(std::string_view control, platform::EventKind event) {
    form.Fire(kMainWindow, control, event);
}

void PictureTest::TickIfPolling() {
    // A period of 0 means the timer is stopped.
    if (form.TimerPeriod({kMainWindow, "时钟1"}) > 0) Fire("时钟1", EventKind::Tick);
}

fakes::FakeControl& PictureTest::Control(std::string_view name) {
    return form.Control(kMainWindow, name);
}

long long PictureTest::ElapsedMs() const {
    // Counts from the clock's epoch, which is where each test's new fake clock starts.
    return std::chrono::duration_cast<std::chrono::milliseconds>(fakes.clock.now.time_since_epoch()).count();
}

int PictureTest::Count(std::string_view logEntry) const {
    // Only whole entries match, so the text must be the complete log line.
    return static_cast<int>(std::count(form.log.begin(), form.log.end(), logEntry));
}

}  // namespace plakaru::picture::testing
