// The form scenarios (tests/scenarios/form_scenarios.cpp) on real windows, with picture boxes and
// browsers as stand-ins, and what only the native form has: windows gone at once, the picture
// box's menu, colours, cursors, fonts, frames and the painting of labels.

#include "backends/win32/win32_form.h"

// The list view's and combo box's messages, which need the Windows headers first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/layouts.h"
#include "gui_test_support.h"
#include "platform/context.h"
#include "backends/win32/artwork.h"
#include "backends/win32/control_builder.h"
#include "backends/win32/layout_colour_marks.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_event_loop.h"
#include "scenarios/form_scenarios.h"
#include "utf8_text.h"

namespace plakaru::testing {
namespace {

using platform::ControlRef;
using platform::EventKind;
using platform::win32::BrowserHost;
using platform::win32::PictureBox;
using platform::win32::Win32Form;

constexpr auto M = kMainWindow;
constexpr auto L = kLoadingWindow;

// A stand-in control's plain child window, destroyed with it; the live stand-ins of each kind
// are known by their window.
template <typename StandIn>
class PlainWindow {
public:
    PlainWindow(StandIn* self, HWND parent, const RECT& bounds, int id)
        : window_(CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, bounds.left, bounds.top,
                                  bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr)) {
        Live()[window_] = self;
    }
    ~PlainWindow() {
        Live().erase(window_);
        DestroyWindow(window_);
    }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;
    static std::map<HWND, StandIn*>& Live() {
        static std::map<HWND, StandIn*> live;
        return live;
    }

protected:
    HWND window_;
};

// A picture box stand-in on a plain child window: keeps the bytes it is shown, and chooses
// "另存为…" of its menu on request. The live ones are known by their window.
class FakePictureBox final : public PictureBox, public PlainWindow<FakePictureBox> {
public:
    FakePictureBox(HWND parent, const RECT& bounds, int id, bool withMenu)
        : PlainWindow(this, parent, bounds, id), withMenu_(withMenu) {}

    [[nodiscard]] HWND Window() const override { return window_; }
    void Show(const Bytes& picture) override { picture_ = picture; }
    [[nodiscard]] const Bytes& Picture() const override { return picture_; }
    void OnSaveAs(std::function<void()> handler) override { saveAs_ = std::move(handler); }

    [[nodiscard]] bool WithMenu() const { return withMenu_; }
    // Runs the handler as the menu does, then goes on with code of its own, as the menu does:
    // whether the box still existed then.
    bool ChooseSaveAs() {
        const HWND window = window_;
        if (saveAs_) saveAs_();
        return Live().contains(window);
    }

private:
    bool withMenu_;
    Bytes picture_;
    std::function<void()> saveAs_;
};

// A browser stand-in on a plain child window: records the addresses it is sent to and reports
// each page loaded, or failed, from the message loop, as the control does.
class RecordingBrowserHost final : public BrowserHost, public PlainWindow<RecordingBrowserHost> {
public:
    RecordingBrowserHost(HWND parent, const RECT& bounds, std::function<void(bool)> pageLoaded)
        : PlainWindow(this, parent, bounds, 0), pageLoaded_(std::move(pageLoaded)) {}

    [[nodiscard]] HWND Window() const override { return window_; }
    void Navigate(std::wstring_view address) override {
        address_ = address;
        visited.emplace_back(address);
        SetTimer(window_, 1, 1, &Complete);
    }
    [[nodiscard]] std::wstring Address() const override { return address_; }
    [[nodiscard]] IWebBrowser2* Browser() const override { return nullptr; }

    std::vector<std::wstring> visited;
    bool takesFocus = false;  // takes the focus as the page loads, as the control may
    // The next pages fail to load (an error status, no server); a missing page always does.
    bool failsToLoad = false;
    int reported = 0;  // loads reported, loaded or failed

private:
    static void CALLBACK Complete(HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        auto it = Live().find(window);
        if (it == Live().end()) return;
        if (it->second->takesFocus) ::SetFocus(window);
        ++it->second->reported;
        RecordingBrowserHost& host = *it->second;
        host.pageLoaded_(!host.failsToLoad && host.address_.find(L"/missing.html") == std::wstring::npos);
    }

    std::wstring address_;
    std::function<void(bool)> pageLoaded_;
};

// The form with stand-in picture boxes and browsers.
platform::win32::ControlMakers StandInMakers() {
    return {
        [](HWND parent, const RECT& bounds, int id, bool withMenu) {
            return std::make_unique<FakePictureBox>(parent, bounds, id, withMenu);
        },
        [](HWND parent, const RECT& bounds, std::function<void(bool)> loaded) {
            return std::make_unique<RecordingBrowserHost>(parent, bounds, std::move(loaded));
        },
        nullptr,
    };
}

class Win32FormTest : public ::testing::Test {
protected:
    void Create(platform::EventTable mainEvents = {}, platform::EventTable loadingEvents = {},
                const std::string& home = "http://127.0.0.1:9/home.html") {
        form = std::make_unique<Win32Form>(Text(home), StandInMakers());
        form->CreateWindow(app::MainWindowLayout(), mainEvents);
        form->CreateWindow(app::LoadingWindowLayout(), loadingEvents);
    }
    HWND Control(std::string_view window, std::string_view control) const {
        return form->ControlWindow({window, control});
    }
    FakePictureBox* PictureBoxOf(std::string_view window) const {
        auto it = FakePictureBox::Live().find(Control(window, "图片框1"));
        return it == FakePictureBox::Live().end() ? nullptr : it->second;
    }

    std::unique_ptr<Win32Form> form;
};

std::wstring ListCellShown(HWND list, int row, int column) {
    wchar_t buffer[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

std::wstring ComboItemShown(HWND combo, int index) {
    wchar_t buffer[512] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// A line break a control shows is CR LF; a lone CR or LF shows as "\r" or "\n" spelled out, so
// that it does not pass for a line break.
std::string ShownAsUtf8(std::wstring_view shown) {
    std::wstring lines;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown.substr(i, 2) == L"\r\n") {
            lines += L'\n';
            ++i;
        } else if (shown[i] == L'\r' || shown[i] == L'\n') {
            lines += shown[i] == L'\r' ? L"\\r" : L"\\n";
        } else {
            lines += shown[i];
        }
    }
    return Utf8(lines);
}

std::wstring Typed(std::string_view utf8) {
    std::string lines;
    for (const char c : utf8) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return Wide(lines);
}

bool IsButtonClass(HWND window) {
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    return std::wstring_view(name) == L"Button";
}

class Win32FormBackend final : public FormBackend {
public:
    platform::Form& NewForm(const std::string& home) override {
        form_.reset();
        form_ = std::make_unique<Win32Form>(Text(home), StandInMakers());
        return *form_;
    }
    std::string HomePage() override { return "http://127.0.0.1:9/home.html"; }
    std::string NextPage() override { return "http://127.0.0.1:9/next.html"; }
    std::string MissingPage() override { return "http://127.0.0.1:9/missing.html"; }
    int LoadsEnded(ControlRef ref) override {
        const auto found = RecordingBrowserHost::Live().find(form_->ControlWindow(ref));
        return found == RecordingBrowserHost::Live().end() ? -1 : found->second->reported;
    }
    bool RunUntil(const std::function<bool()>& condition) override { return PumpUntil(condition); }

    std::string Shown(ControlRef ref) override {
        const HWND window = ref.control.empty() ? form_->WindowHandle(ref.window) : form_->ControlWindow(ref);
        if (window == nullptr) return "";
        // Buttons and group boxes double an ampersand in their caption.
        const bool caption = !ref.control.empty() && IsButtonClass(window);
        return ShownAsUtf8(caption ? platform::win32::FromButtonCaption(ShownText(window))
                                   : ShownText(window));
    }
    std::string ShownCell(ControlRef list, int row, int column) override {
        return ShownAsUtf8(ListCellShown(form_->ControlWindow(list), row, column));
    }
    std::string ShownItem(ControlRef combo, int index) override {
        return ShownAsUtf8(ComboItemShown(form_->ControlWindow(combo), index));
    }
    int ShownRows(ControlRef list) override {
        return static_cast<int>(SendMessageW(form_->ControlWindow(list), LVM_GETITEMCOUNT, 0, 0));
    }
    bool OnScreen(ControlRef ref) override { return IsWindowVisible(form_->ControlWindow(ref)) != FALSE; }
    std::optional<bool> ShowsAPicture(ControlRef) override { return std::nullopt; }
    bool NativeFound(ControlRef ref) override {
        return (ref.control.empty() ? form_->WindowHandle(ref.window) : form_->ControlWindow(ref)) != nullptr;
    }
    std::function<bool()> AliveProbe(std::string_view window) override {
        return [handle = form_->WindowHandle(window)] { return handle != nullptr && IsWindow(handle); };
    }
    Bytes Artwork(std::string_view resource) override { return Bytes(platform::win32::Artwork(resource)); }

    void Type(ControlRef edit, std::string_view text) override {
        SetWindowTextW(form_->ControlWindow(edit), Typed(text).c_str());
    }
    void TypeInCell(ControlRef list, int row, int column, std::string_view text) override {
        const std::wstring typed = Typed(text);
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = const_cast<wchar_t*>(typed.c_str());
        SendMessageW(form_->ControlWindow(list), LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
    }
    void Click(ControlRef button) override { SendMessageW(form_->ControlWindow(button), BM_CLICK, 0, 0); }
    void ChooseNextItem(ControlRef combo) override {
        SendMessageW(form_->ControlWindow(combo), WM_KEYDOWN, VK_DOWN, 0);
    }
    void SelectByCode(ControlRef combo, int index) override {
        SendMessageW(form_->ControlWindow(combo), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    void CloseWindow(std::string_view window) override {
        SendMessageW(form_->WindowHandle(window), WM_CLOSE, 0, 0);
    }
    void DestroyControl(ControlRef ref) override { DestroyWindow(form_->ControlWindow(ref)); }

private:
    std::unique_ptr<Win32Form> form_;
};

// A window destroyed by the form, or closed by the user, is gone at once, not later.
TEST_F(Win32FormTest, WindowsGoAtOnce) {
    Create();
    const HWND main = form->WindowHandle(M);
    const HWND loading = form->WindowHandle(L);
    form->DestroyWindow(M);
    EXPECT_FALSE(IsWindow(main));
    SendMessageW(loading, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(loading));
}

// The browser host is the control's window, and is sent the home and then each address. A page
// that failed to load is no loaded page: the page-loaded handler does not run for it.
TEST_F(Win32FormTest, BrowserHostIsSentEachAddressAndOnlyLoadedPagesAreTold) {
    int loaded = 0;
    Create({{"超文本浏览框1", EventKind::PageLoaded, [&] { ++loaded; }}}, {}, "http://127.0.0.1:9/home.html");
    const ControlRef browser{M, "超文本浏览框1"};
    const platform::NativeHandle handle = form->BrowserHandle(browser);
    ASSERT_NE(handle, 0U);
    auto* host = RecordingBrowserHost::Live().at(reinterpret_cast<HWND>(handle));
    EXPECT_EQ(reinterpret_cast<HWND>(handle), Control(M, "超文本浏览框1"));
    ASSERT_TRUE(PumpUntil([&] { return loaded == 1; }));
    form->Navigate(browser, Text("http://127.0.0.1:9/next.html"));
    ASSERT_TRUE(PumpUntil([&] { return loaded == 2; }));
    host->failsToLoad = true;
    form->Navigate(browser, Text("http://127.0.0.1:9/missing.html"));
    ASSERT_TRUE(PumpUntil([&] { return host->reported == 3; }));
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(host->visited,
              (std::vector<std::wstring>{L"http://127.0.0.1:9/home.html", L"http://127.0.0.1:9/next.html",
                                         L"http://127.0.0.1:9/missing.html"}));
}

// The picture box's menu is where the layout asks for it, and "另存为…" reaches the handler of
// the box's own window only.
TEST_F(Win32FormTest, PictureBoxMenusReportSaveAs) {
    int saveAs = 0;
    Create({{"图片框1", EventKind::SaveAsChosen, [&] { ++saveAs; }}});
    const struct {
        std::string_view window;
        std::string_view box;
        bool menu;
    } boxes[] = {{M, "图片框1", true}, {M, "图片框2", false}, {L, "图片框1", false}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(std::string(b.window) + "/" + std::string(b.box));
        auto it = FakePictureBox::Live().find(Control(b.window, b.box));
        ASSERT_NE(it, FakePictureBox::Live().end());
        EXPECT_EQ(it->second->WithMenu(), b.menu);
    }
    PictureBoxOf(M)->ChooseSaveAs();
    PictureBoxOf(L)->ChooseSaveAs();  // binds no handler in its window
    EXPECT_EQ(saveAs, 1);
}

// A picture box whose menu handler destroys the window keeps existing while the handler and
// the box's own code run; the form frees it when it goes itself.
TEST_F(Win32FormTest, PictureBoxOutlivesTheHandlerThatDestroysItsWindow) {
    Create({{"图片框1", EventKind::SaveAsChosen, [&] { form->DestroyWindow(M); }}});
    FakePictureBox* box = PictureBoxOf(M);
    ASSERT_NE(box, nullptr);
    const HWND window = box->Window();
    EXPECT_TRUE(box->ChooseSaveAs());
    EXPECT_FALSE(form->WindowExists(M));
    EXPECT_FALSE(IsWindow(window));
    form.reset();
    EXPECT_FALSE(FakePictureBox::Live().contains(window));
}

// Text colours and backgrounds the rows set are painted through the colour messages, also for
// controls inside a group box, and carry the marks that keep the skin off them.
TEST_F(Win32FormTest, RowColoursArePaintedAndMarked) {
    Create();
    const COLORREF defaultText = GetSysColor(COLOR_WINDOWTEXT);
    const struct {
        std::string_view control;
        UINT message;
        std::optional<COLORREF> text;
        std::optional<COLORREF> background;
    } cases[] = {
        {"标签1", WM_CTLCOLORSTATIC, RGB(0, 0, 255), std::nullopt},
        {"标签_官方版本", WM_CTLCOLORSTATIC, RGB(255, 0, 0), std::nullopt},  // inside 分组框2
        {"编辑框_公告", WM_CTLCOLORSTATIC, RGB(255, 0, 255), RGB(255, 255, 255)},
        {"组合框1", WM_CTLCOLOREDIT, RGB(255, 0, 0), RGB(192, 192, 192)},
        {"组合框1", WM_CTLCOLORLISTBOX, RGB(255, 0, 0), RGB(192, 192, 192)},  // its dropped list
        {"标签15", WM_CTLCOLORSTATIC, std::nullopt, std::nullopt},
        {"编辑框1", WM_CTLCOLOREDIT, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.message));
        HWND control = Control(M, c.control);
        ASSERT_NE(control, nullptr);
        HWND asking = control;
        if (c.message == WM_CTLCOLORLISTBOX) {
            COMBOBOXINFO info{};
            info.cbSize = sizeof(info);
            ASSERT_TRUE(GetComboBoxInfo(control, &info));
            asking = info.hwndList;
        }
        HDC dc = CreateCompatibleDC(nullptr);
        SetTextColor(dc, RGB(1, 2, 3));
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
            GetParent(control), c.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(asking)));
        EXPECT_NE(brush, nullptr);
        EXPECT_EQ(GetTextColor(dc), c.text.value_or(defaultText));
        if (c.background) {
            EXPECT_EQ(GetBkColor(dc), *c.background);
            LOGBRUSH painted{};
            ASSERT_EQ(GetObjectW(brush, sizeof(painted), &painted), static_cast<int>(sizeof(painted)));
            EXPECT_EQ(painted.lbColor, *c.background);
        }
        DeleteDC(dc);
        EXPECT_EQ(GetPropW(control, platform::win32::kLayoutTextColourMark) != nullptr, c.text.has_value());
        EXPECT_EQ(GetPropW(control, platform::win32::kLayoutBackgroundMark) != nullptr,
                  c.background.has_value());
    }
    const HWND list = Control(M, "超级列表框1");
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(list, LVM_GETBKCOLOR, 0, 0)), RGB(255, 255, 255));
    EXPECT_NE(GetPropW(list, platform::win32::kLayoutBackgroundMark), nullptr);
    EXPECT_EQ(GetPropW(list, platform::win32::kLayoutTextColourMark), nullptr);
}

// The pointer takes the row's cursor over the control, also inside a group box.
TEST_F(Win32FormTest, PointerTakesTheRowsCursor) {
    Create();
    const struct {
        std::string_view control;
        LPCWSTR cursor;
    } cases[] = {
        {"组合框1", IDC_SIZENS},
        {"按钮1", IDC_HAND},  // inside 分组框1
        {"标签15", IDC_ARROW},
        {"按钮2", IDC_ARROW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        SetCursor(LoadCursorW(nullptr, IDC_CROSS));
        // As the system asks the window under the pointer, which asks its parents first.
        const HWND control = Control(M, c.control);
        SendMessageW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor));
    }
}

// Fonts by face, pixel height and weight; an empty face is 宋体.
TEST_F(Win32FormTest, ControlsTakeTheirRowsFonts) {
    Create();
    const struct {
        std::string_view control;
        LONG height;
        LONG weight;
    } cases[] = {
        {"标签1", -16, 700},  {"组合框1", -14, 700},     {"按钮5", -14, 400},
        {"标签15", -12, 400}, {"编辑框_公告", -14, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(Control(M, c.control), WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTW described{};
        ASSERT_EQ(GetObjectW(font, sizeof(described), &described), static_cast<int>(sizeof(described)));
        EXPECT_EQ(described.lfHeight, c.height);
        EXPECT_EQ(described.lfWeight, c.weight);
        EXPECT_EQ(std::wstring(described.lfFaceName), Wide("宋体"));
    }
}

// Windows: frame, caption, client size and place from the layout; controls inside a group box
// are its children, placed within it; the main window has the artwork's icon.
TEST_F(Win32FormTest, WindowsAndGroupsAreBuiltAsLaidOut) {
    Create();
    const struct {
        std::string_view window;
        DWORD present;
        DWORD absent;
        LONG width;
        LONG height;
        bool icon;
    } windows[] = {
        {M, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_POPUP, 789, 567,
         true},
        {L, WS_POPUP, WS_CAPTION | WS_THICKFRAME | WS_BORDER, 156, 18, false},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window);
        const HWND window = form->WindowHandle(w.window);
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
        EXPECT_EQ(style & w.present, w.present);
        EXPECT_EQ(style & w.absent, 0U);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, w.width);
        EXPECT_EQ(client.bottom, w.height);
        RECT outer{};
        GetWindowRect(window, &outer);
        EXPECT_EQ(outer.left, 50);
        EXPECT_EQ(outer.top, 50);
        EXPECT_EQ(SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0, w.icon);
    }
    EXPECT_EQ(ShownText(form->WindowHandle(M)), L"Tarvix<Plakaru>");
    const struct {
        std::string_view control;
        std::string_view group;
        POINT at;
    } grouped[] = {{"编辑框1", "分组框1", {55, 33}}, {"按钮4", "分组框2", {8, 244}}, {"标签1", {}, {496, 0}}};
    for (const auto& g : grouped) {
        SCOPED_TRACE(g.control);
        const HWND control = Control(M, g.control);
        const HWND parent = g.group.empty() ? form->WindowHandle(M) : Control(M, g.group);
        EXPECT_EQ(GetParent(control), parent);
        RECT bounds{};
        GetWindowRect(control, &bounds);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bounds), 2);
        EXPECT_EQ(bounds.left, g.at.x);
        EXPECT_EQ(bounds.top, g.at.y);
    }
    // Where rows overlap, the later one lies on top: "共获取：", the count, "张图片".
    const struct {
        POINT at;
        std::string_view topmost;
    } overlaps[] = {{{50, 185}, "标签_图片数量"}, {{70, 185}, "标签14"}, {{20, 185}, "标签12"}};
    for (const auto& o : overlaps) {
        SCOPED_TRACE(o.topmost);
        EXPECT_EQ(ChildWindowFromPointEx(Control(M, "分组框1"), o.at, CWP_SKIPINVISIBLE),
                  Control(M, o.topmost));
    }
    // The combo box is as high as its row when closed.
    RECT combo{};
    GetWindowRect(Control(M, "组合框1"), &combo);
    EXPECT_EQ(combo.bottom - combo.top, 20);
}

// An edit box shows the start of its text, as laid out and after each text set, however long.
TEST_F(Win32FormTest, EditBoxesShowTheStartOfTheirText) {
    using platform::ControlKind;
    using platform::ControlRow;
    constexpr std::string_view kWindow = "编辑窗口";
    const platform::WindowLayout layout{
        .name = kWindow,
        .caption = "edits",
        .outer = {0, 0, 300, 200},
        .client = {0, 0, 300, 200},
        .controls =
            {
                ControlRow{.name = "长",
                           .kind = ControlKind::EditBox,
                           .geometry = {0, 0, 60, 16},
                           .text = "Tarvix网络Tarvix网络Tarvix网络"},
                ControlRow{
                    .name = "短", .kind = ControlKind::EditBox, .geometry = {0, 20, 60, 16}, .text = "ab"},
                ControlRow{.name = "只读",
                           .kind = ControlKind::EditBox,
                           .geometry = {0, 40, 60, 16},
                           .text = "我永远支持你我永远支持你",
                           .readOnly = true},
            },
    };
    form = std::make_unique<Win32Form>(Text("about:blank"), StandInMakers());
    form->CreateWindow(layout, {});
    const std::string longer(200, 'W');
    const struct {
        std::string_view control;
        std::optional<std::string> text;  // none: the layout's own text
        bool scrolledToTheEnd;            // the view was at the end of the old text
    } cases[] = {
        {"长", std::nullopt, false}, {"只读", std::nullopt, false},
        {"短", longer, false},       {"短", "Tarvix网络Tarvix网络Tarvix网络Tarvix网络", true},
        {"只读", longer, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.text.value_or("(laid out)"));
        const HWND edit = Control(kWindow, c.control);
        ASSERT_NE(edit, nullptr);
        if (c.scrolledToTheEnd) {
            const int end = GetWindowTextLengthW(edit);
            SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
            SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        }
        if (c.text) form->SetText({kWindow, c.control}, Gbk(*c.text));
        RECT client{};
        GetClientRect(edit, &client);
        // The character under the left edge of the field.
        const auto found =
            static_cast<DWORD>(SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(1, client.bottom / 2)));
        EXPECT_EQ(LOWORD(found), 0);
    }
}

// A button shows its caption's lines as lines when its caption breaks or its row is multi-line
// or word-wrapped; a one-line caption stays one centred line.
TEST_F(Win32FormTest, ButtonsWithSeveralLinesAreMultiLine) {
    using platform::ControlKind;
    using platform::ControlRow;
    const platform::WindowLayout layout{
        .name = "按钮窗口",
        .caption = "buttons",
        .outer = {0, 0, 300, 200},
        .client = {0, 0, 300, 200},
        .controls =
            {
                ControlRow{.name = "分行",
                           .kind = ControlKind::Button,
                           .geometry = {0, 0, 60, 60},
                           .text = "a\r\nb"},
                ControlRow{.name = "多行",
                           .kind = ControlKind::Button,
                           .geometry = {60, 0, 60, 60},
                           .text = "ab",
                           .multiLine = true},
                ControlRow{.name = "折行",
                           .kind = ControlKind::Button,
                           .geometry = {120, 0, 60, 60},
                           .text = "ab",
                           .wordWrap = true},
                ControlRow{
                    .name = "一行", .kind = ControlKind::Button, .geometry = {180, 0, 60, 60}, .text = "ab"},
            },
    };
    form = std::make_unique<Win32Form>(Text("about:blank"), StandInMakers());
    form->CreateWindow(layout, {});
    const struct {
        std::string_view control;
        bool multiLine;
    } cases[] = {{"分行", true}, {"多行", true}, {"折行", true}, {"一行", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        const HWND button = Control("按钮窗口", c.control);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ((GetWindowLongPtrW(button, GWL_STYLE) & BS_MULTILINE) != 0, c.multiLine);
    }
    // The laid-out caption in columns fits its button once broken into its lines.
    Create();
    const HWND columns = Control(M, "按钮5");
    ASSERT_NE(columns, nullptr);
    EXPECT_NE(GetWindowLongPtrW(columns, GWL_STYLE) & BS_MULTILINE, 0);
    HDC dc = GetDC(columns);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(columns, WM_GETFONT, 0, 0)));
    RECT client{};
    GetClientRect(columns, &client);
    RECT measured = client;
    const std::wstring caption = ShownText(columns);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured,
              DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    SelectObject(dc, old);
    ReleaseDC(columns, dc);
    EXPECT_LE(measured.right - measured.left, client.right - client.left);
    EXPECT_LE(measured.bottom - measured.top, client.bottom - client.top);
}

// The pixels of `area` (in the window's client coordinates) as the window shows them.
std::vector<COLORREF> Shown(HWND window, const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width, height);
    const HGDIOBJ old = SelectObject(memoryDc, bitmap);
    BitBlt(memoryDc, 0, 0, width, height, windowDc, area.left, area.top, SRCCOPY);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(memoryDc, x, y));
    }
    SelectObject(memoryDc, old);
    DeleteObject(bitmap);
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    return pixels;
}

RECT AreaIn(HWND window, HWND control) {
    RECT area{};
    GetWindowRect(control, &area);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

void PaintEverything(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void PaintPending(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// A label without a background of its own draws only its text: where the count lies over the
// start of "张图片", that label's strokes stay visible, and a new count leaves none of the old
// one behind.
TEST_F(Win32FormTest, LabelsWithoutABackgroundAreSeeThrough) {
    Create();
    form->SetVisible({L, {}}, false);
    form->SetVisible({M, {}}, true);
    const HWND window = form->WindowHandle(M);
    const HWND count = Control(M, "标签_图片数量");
    const HWND below = Control(M, "标签14");
    ASSERT_NE(count, nullptr);
    ASSERT_NE(below, nullptr);
    const RECT counted = AreaIn(window, count);
    const RECT under = AreaIn(window, below);
    RECT overlap{};
    ASSERT_TRUE(IntersectRect(&overlap, &counted, &under));

    form->SetVisible({M, "标签_图片数量"}, false);
    PaintEverything(window);
    const std::vector<COLORREF> alone = Shown(window, overlap);
    form->SetVisible({M, "标签_图片数量"}, true);
    PaintEverything(window);
    const std::vector<COLORREF> covered = Shown(window, overlap);
    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    bool strokes = false;
    for (std::size_t i = 0; i < alone.size(); ++i) {
        if (alone[i] == background) continue;
        strokes = true;
        EXPECT_EQ(covered[i], alone[i]) << "pixel " << i;
    }
    EXPECT_TRUE(strokes);  // the overlap holds some of "张"

    const struct {
        std::string before;
        std::string after;
    } changes[] = {{"888", "1"}, {"12", "7"}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.before + " -> " + change.after);
        form->SetText({M, "标签_图片数量"}, Gbk(change.before));
        PaintEverything(window);
        form->SetText({M, "标签_图片数量"}, Gbk(change.after));
        PaintPending(window);
        const std::vector<COLORREF> afterChange = Shown(window, counted);
        PaintEverything(window);
        EXPECT_EQ(afterChange, Shown(window, counted));
    }
}

// Tab and Shift+Tab, through the program's message loop, walk the main window's tab stops in
// the layout's order, into the group boxes and around; the hidden browser and the working
// controls beyond the window's edges (模板地址, 读取, 模板目录) are never among them.
TEST_F(Win32FormTest, TabWalksTheTabStopsInTheLayoutsOrder) {
    Create();
    form->SetVisible({M, {}}, true);
    const std::vector<std::string> stops = {
        "图片框1", "组合框1", "编辑框1",       "编辑框2",     "编辑框3",         "编辑框4", "按钮5",
        "按钮1",   "按钮3",   "按钮_所有模板", "编辑框_公告", "编辑框_更新内容", "按钮4"};
    const auto focused = [this] {
        for (const platform::ControlRow& row : app::MainWindowLayout().controls) {
            if (Control(M, row.name) == GetFocus()) return std::string(row.name);
        }
        return std::string("(none of the controls)");
    };
    platform::win32::Win32EventLoop events;
    const struct {
        const char* keys;
        bool shift;
    } walks[] = {{"Tab", false}, {"Shift+Tab", true}};
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.keys);
        form->SetFocus({M, stops.front()});
        ASSERT_EQ(focused(), stops.front());
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = walk.shift ? 0x80 : 0;
        SetKeyboardState(keys);
        std::vector<std::string> seen;
        for (std::size_t step = 0; step < stops.size(); ++step) {
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
            PostMessageW(GetFocus(), WM_KEYUP, VK_TAB, 0xC0000001);
            events.ProcessPendingEvents();
            seen.push_back(focused());
        }
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        // Back at the start after one round.
        std::vector<std::string> expected(stops.begin() + 1, stops.end());
        expected.push_back(stops.front());
        if (walk.shift) {
            expected.assign(stops.rbegin(), stops.rend());
        }
        EXPECT_EQ(seen, expected);
    }
}

// When the hidden browser takes the focus as a page loads, the control that had it gets it back
// before the page-loaded handler runs.
TEST_F(Win32FormTest, FocusComesBackFromTheBrowserAfterAPageLoad) {
    HWND focusSeenByHandler = nullptr;
    int loaded = 0;
    Create({{"超文本浏览框1", EventKind::PageLoaded, [&] {
                 focusSeenByHandler = GetFocus();
                 ++loaded;
             }}});
    form->SetVisible({M, {}}, true);
    const ControlRef browser{M, "超文本浏览框1"};
    ASSERT_TRUE(PumpUntil([&] { return loaded == 1; }));
    RecordingBrowserHost::Live().at(Control(M, "超文本浏览框1"))->takesFocus = true;
    for (const std::string_view had : {"编辑框2", "按钮1"}) {
        SCOPED_TRACE(had);
        form->SetFocus({M, had});
        form->Navigate(browser, Text("http://127.0.0.1:9/next.html"));
        const int before = loaded;
        ASSERT_TRUE(PumpUntil([&] { return loaded == before + 1; }));
        EXPECT_EQ(GetFocus(), Control(M, had));
        EXPECT_EQ(focusSeenByHandler, Control(M, had));
    }
}

// Enter on a button reached with Tab does not press it, Space does, as in the Linux build's main
// window (its buttons are not a dialog's default buttons); Enter in an edit box changes nothing.
TEST_F(Win32FormTest, EnterAndSpaceOnTheFocusedControl) {
    std::vector<std::string> clicked;
    Create({{"按钮1", EventKind::Clicked, [&] { clicked.emplace_back("按钮1"); }},
            {"按钮3", EventKind::Clicked, [&] { clicked.emplace_back("按钮3"); }}});
    form->SetVisible({M, {}}, true);
    platform::win32::Win32EventLoop events;
    const auto press = [&events](WPARAM key) {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
        PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
        events.ProcessPendingEvents();
    };
    form->SetFocus({M, "按钮5"});
    press(VK_TAB);
    ASSERT_EQ(GetFocus(), Control(M, "按钮1"));
    press(VK_RETURN);
    EXPECT_EQ(clicked, std::vector<std::string>{});
    press(VK_SPACE);
    EXPECT_EQ(clicked, std::vector<std::string>{"按钮1"});
    EXPECT_EQ(GetFocus(), Control(M, "按钮1"));

    // Enter in each of the four lines presses 生成, as a dialog's default button; the line
    // keeps the focus and its text.
    for (const char* line : {"编辑框1", "编辑框2", "编辑框3", "编辑框4"}) {
        SCOPED_TRACE(line);
        clicked.clear();
        form->SetFocus({M, line});
        const Text before = form->GetText({M, line});
        press(VK_RETURN);
        EXPECT_EQ(clicked, std::vector<std::string>{"按钮1"});
        EXPECT_EQ(GetFocus(), Control(M, line));
        EXPECT_EQ(form->GetText({M, line}), before);
    }
    // Not in a line that names no button.
    clicked.clear();
    form->SetFocus({M, "编辑框_地址"});
    press(VK_RETURN);
    EXPECT_EQ(clicked, std::vector<std::string>{});
}

// A fixed-size window has no maximise button, not even a greyed one (GetTitleBarInfo: the
// title bar's fourth element, the maximise button, is STATE_SYSTEM_INVISIBLE).
TEST_F(Win32FormTest, FixedSizeWindowsHaveNoMaximiseButton) {
    Create();
    form->CreateWindow(app::GalleryWindowLayout(), {});
    for (std::string_view window : {M, app::kGalleryWindow}) {
        SCOPED_TRACE(window);
        form->SetVisible({window, {}}, true);
        TITLEBARINFO bar{};
        bar.cbSize = sizeof(bar);
        ASSERT_TRUE(GetTitleBarInfo(form->WindowHandle(window), &bar));
        EXPECT_NE(bar.rgstate[3] & STATE_SYSTEM_INVISIBLE, 0U) << std::hex << bar.rgstate[3];
    }
}

// The buttons' access keys press them (Alt with the key: WM_SYSKEYDOWN while the thread's key
// state, which SetKeyboardState sets, has Alt down). 所有模板… shows its key in its caption
// ("(&T)", the dialog navigation's mnemonic) and reads back without it; the captions the layout
// fixes stay as they are, their keys the window's accelerators.
TEST_F(Win32FormTest, AccessKeysPressTheirButtons) {
    std::vector<std::string> clicked;
    platform::EventTable events;
    for (const char* button : {"按钮1", "按钮3", "按钮4", "按钮5", "按钮_所有模板"})
        events.push_back({button, EventKind::Clicked, [&clicked, button] { clicked.emplace_back(button); }});
    Create(events);
    form->SetVisible({M, {}}, true);
    platform::win32::Win32EventLoop loop;
    const auto pressWithAlt = [&loop](WPARAM key) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_MENU] = 0x80;
        SetKeyboardState(keys);
        const LPARAM altDown = LPARAM{1} << 29;  // the context code: Alt is down
        PostMessageW(GetFocus(), WM_SYSKEYDOWN, key, altDown | 1);
        PostMessageW(GetFocus(), WM_SYSKEYUP, key, altDown | static_cast<LPARAM>(0xC0000001));
        loop.ProcessPendingEvents();
        keys[VK_MENU] = 0;
        SetKeyboardState(keys);
        loop.ProcessPendingEvents();
    };
    const struct {
        const char* button;
        WPARAM key;
        const char* shown;
    } rows[] = {
        {"按钮1", 'G', "生成"},
        {"按钮3", 'S', "保存"},
        {"按钮4", 'V', "检测最新版本"},
        {"按钮5", 'R', "加|图|点\n载|片|击\n失|读|我\n败|取|即\n？|错|可\n|误|\n"},
        {"按钮_所有模板", 'T', "所有模板(&T)…"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        EXPECT_EQ(ShownAsUtf8(ShownText(Control(M, row.button))), row.shown);
        form->SetFocus({M, "编辑框2"});
        clicked.clear();
        pressWithAlt(row.key);
        EXPECT_TRUE(PumpUntil([&clicked] { return !clicked.empty(); }));
        EXPECT_EQ(clicked, std::vector<std::string>{row.button});
    }
    EXPECT_EQ(form->GetText({M, "按钮_所有模板"}), Gbk("所有模板…"));
    form->SetText({M, "按钮_所有模板"}, Gbk("全部&模板"));
    EXPECT_EQ(ShownText(Control(M, "按钮_所有模板")), Wide("全部&&模板(&T)"));
    EXPECT_EQ(form->GetText({M, "按钮_所有模板"}), Gbk("全部&模板"));
}

// A template changed with the keyboard (the arrow keys on the box: the combo box changes its
// selection and sends CBN_SELCHANGE) runs the keyboard event and keeps the focus; one clicked
// in the open list (WM_LBUTTONDOWN and WM_LBUTTONUP on the list, which takes the item and
// closes) runs the selection event.
TEST_F(Win32FormTest, ATemplateChangedWithTheKeyboardKeepsTheFocusInTheComboBox) {
    std::vector<std::string> ran;
    const ControlRef combo{M, "组合框1"};
    Create({{"组合框1", EventKind::SelectionChanged,
             [&] { ran.push_back("mouse " + std::to_string(form->SelectedIndex(combo))); }},
            {"组合框1", EventKind::SelectionChangedByKeyboard,
             [&] { ran.push_back("keyboard " + std::to_string(form->SelectedIndex(combo))); }}});
    for (const char* item : {"【a】", "【b】", "【c】"}) form->AddItem(combo, Gbk(item));
    form->SetVisible({M, {}}, true);
    platform::win32::Win32EventLoop loop;
    const HWND box = Control(M, "组合框1");
    form->SetFocus(combo);
    PostMessageW(box, WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(box, WM_KEYUP, VK_DOWN, static_cast<LPARAM>(0xC0000001));
    loop.ProcessPendingEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"keyboard 1"});
    EXPECT_EQ(GetFocus(), box);

    ran.clear();
    SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(box, &info));
    RECT item{};
    SendMessageW(info.hwndList, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    PostMessageW(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(info.hwndList, WM_LBUTTONUP, 0, at);
    loop.ProcessPendingEvents();
    EXPECT_TRUE(PumpUntil([&ran] { return !ran.empty(); }));
    EXPECT_EQ(ran, std::vector<std::string>{"mouse 3"});
}

// The height of one line of the font a control draws with, its full descent included: the
// character cell, tmAscent + tmDescent (GetTextMetrics), which is what an edit control gives a
// line and what DrawText with DT_CALCRECT gives a single line.
LONG CellHeight(HWND control) {
    HDC dc = GetDC(control);
    const HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT line{0, 0, 1000, 0};
    DrawTextW(dc, L"g_jpqy", -1, &line, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, before);
    ReleaseDC(control, dc);
    return std::max(metrics.tmAscent + metrics.tmDescent, line.bottom - line.top);
}

// The four lines hold a whole line of their font, its descent included: the formatting
// rectangle, into which an edit control draws its text and beyond which it draws nothing
// (EM_GETRECT), is at least a character cell high.
TEST_F(Win32FormTest, TheFourLinesHoldAWholeLineOfTheirFont) {
    Create();
    for (const char* line : {"编辑框1", "编辑框2", "编辑框3", "编辑框4"}) {
        SCOPED_TRACE(line);
        RECT format{};
        SendMessageW(Control(M, line), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        EXPECT_GE(format.bottom - format.top, CellHeight(Control(M, line)));
    }
}

}  // namespace

std::unique_ptr<FormBackend> MakeFormBackend() {
    return std::make_unique<Win32FormBackend>();
}

}  // namespace plakaru::testing
