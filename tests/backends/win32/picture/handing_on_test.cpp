// Handing a picture on by drag, under Wine on a virtual display with real input: the main
// window's picture box, filled by the preview read from a loopback site through WinINet, and a
// gallery thumbnail drag onto a window of the test's own that takes drops (RegisterDragDrop);
// what it is given is read as a drop target reads it.
//
// Documented behaviour each row relies on:
//  - RegisterDragDrop makes a window "the target of an OLE drag-and-drop operation"; DoDragDrop
//    "determines the window under the current cursor location", calls its IDropTarget::DragEnter,
//    then DragOver as the mouse moves in it, and IDropTarget::Drop when IDropSource::
//    QueryContinueDrag answers DRAGDROP_S_DROP, which ours does once MK_LBUTTON is gone from the
//    key state ("DoDragDrop tracks mouse cursor movements and changes in keyboard or mouse
//    button state").
//  - The drag begins once the pointer moved, with the left button down, more than SM_CXDRAG
//    (SM_CYDRAG) pixels "on either side of a mouse-down point"; a list view tells its parent
//    with LVN_BEGINDRAG that "a drag-and-drop operation involving the left mouse button is being
//    initiated".
//  - SendInput with MOUSEEVENTF_ABSOLUTE takes coordinates normalised to 0..65535 over the
//    primary screen; the input goes to the window under the pointer, or to the one holding the
//    mouse (SetCapture).
//  - CF_HDROP is a global memory block holding a DROPFILES structure and the file names;
//    DragQueryFileW (0xFFFFFFFF: the count) reads them.
//  - DoDragDrop "enters a loop" until the drop. That loop dispatches the thread's other
//    messages: the documentation does not say so in words, the tests show it. A thread timer
//    (SetTimer without a window: WM_TIMER dispatched to its TimerProc) drives the input from
//    inside that loop, and the main window's page timer 时钟1 must go on ticking beneath it.

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "backends/win32/windows_api.h"
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include "app/layouts.h"
#include "backends/curl/loopback_server.h"
#include "backends/win32/com_ptr.h"
#include "backends/win32/handed_files.h"
#include "backends/win32/ole_session.h"
#include "backends/win32/picture_box.h"
#include "backends/win32/thumbnail_grid.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/win32_files.h"
#include "backends/win32/win32_form.h"
#include "backends/win32/wininet_client.h"
#include "catalogue/catalogue.h"
#include "fakes/fake_platform.h"
#include "picture/main_window_controls.h"
#include "picture/preview.h"
#include "picture/pumping_wait.h"
#include "test_pictures.h"
#include "web/http_fetch.h"

namespace plakaru::platform::win32 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::Reply;

constexpr auto kBound = 30s;
constexpr UINT kScriptPeriodMs = 20;
constexpr int kPageTimerMs = 30;

Text Gbk(std::wstring_view text) {
    return Text(WideToGbk(text));
}

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files a CF_HDROP block names, as a drop target reads them.
std::vector<std::wstring> DroppedFiles(HGLOBAL block) {
    std::vector<std::wstring> files;
    auto* drop = static_cast<HDROP>(block);
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.push_back(name);
    }
    return files;
}

// A drop target that records what it was offered and given.
class DropRecorder final : public IDropTarget {
public:
    bool entered = false;
    bool dropped = false;
    std::function<void()> onEnter;
    std::vector<std::wstring> files;  // CF_HDROP of the drop
    bool image = false;               // CF_DIB offered with it

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // owned by the test
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        if (!entered && onEnter) onEnter();
        entered = true;
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        dropped = true;
        *effect = DROPEFFECT_COPY;
        FORMATETC fileList{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (SUCCEEDED(data->GetData(&fileList, &medium))) {
            files = DroppedFiles(medium.hGlobal);
            ::ReleaseStgMedium(&medium);
        }
        FORMATETC dib{CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        image = data->QueryGetData(&dib) == S_OK;
        return S_OK;
    }

private:
    ULONG references_ = 1;
};

// The target's window: a top-level window to the right of the program's, which also notes a
// release of the button that reaches it (no drag holding the mouse).
bool g_releasedOnTarget = false;
LRESULT CALLBACK TargetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONUP) g_releasedOnTarget = true;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateTargetWindow() {
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = TargetProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hbrBackground = ::GetSysColorBrush(COLOR_WINDOW);
        windowClass.lpszClassName = L"Plakaru.DropTargetTest";
        return ::RegisterClassExW(&windowClass);
    }();
    if (registered == 0) return nullptr;
    return ::CreateWindowExW(WS_EX_TOPMOST, L"Plakaru.DropTargetTest", L"drop here",
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 900, 100, 300, 300, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

POINT CentreOnScreen(HWND window) {
    RECT client;
    ::GetClientRect(window, &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ::ClientToScreen(window, &centre);
    return centre;
}

void SendMouse(DWORD flags, POINT at) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = ::MulDiv(at.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = ::MulDiv(at.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &input, sizeof(INPUT));
}

// A user's drag as real input, one step per tick of a thread timer: the button pressed at
// `from`, the pointer moved past the drag distance, then over `to` (a pixel to and fro each
// tick, so that the drag hears it moving) until `release` holds, then the button let go.
struct DragScript {
    POINT from{};
    POINT to{};
    std::function<bool()> started = [] { return true; };  // begins the press once it holds
    std::function<bool()> release = [] { return true; };
    int step = 0;
    bool released = false;
    std::chrono::steady_clock::time_point giveUp = std::chrono::steady_clock::now() + kBound;
};
DragScript* g_script = nullptr;

void CALLBACK RunScriptStep(HWND, UINT, UINT_PTR, DWORD) {
    DragScript* script = g_script;
    if (script == nullptr || script->released) return;
    const int drag = std::max(::GetSystemMetrics(SM_CXDRAG), 1) * 3;
    switch (script->step) {
        case 0:
            if (!script->started()) return;
            SendMouse(0, script->from);
            SendMouse(MOUSEEVENTF_LEFTDOWN, script->from);
            break;
        case 1:
            SendMouse(0, POINT{script->from.x + drag, script->from.y + drag});
            break;
        default:
            SendMouse(0, POINT{script->to.x + script->step % 2, script->to.y});
            // Given up at the bound, the button goes up all the same: no drag is left running.
            if (script->release() || std::chrono::steady_clock::now() > script->giveUp) {
                SendMouse(MOUSEEVENTF_LEFTUP, POINT{script->to.x + script->step % 2, script->to.y});
                script->released = true;
            }
            break;
    }
    ++script->step;
}

class HandingOn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ole.Initialised());
        ASSERT_TRUE(gdiplus.Started());
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(::RegisterDragDrop(target, &recorder), S_OK);
        form.SetDragGate([this] { return events.RunsNoWait(); });
        form.CreateWindow(app::MainWindowLayout(), {{"时钟1", EventKind::Tick, [this] {
                                                         if (onTick) onTick();
                                                     }}});
        form.SetVisible({kMainWindow, {}}, true);
        // One template in the catalogue, chosen, and the lines its page was made with.
        form.AddItem(catalogue::kTemplateCombo, Gbk(L"【红板举牌】"));
        form.SelectItem(catalogue::kTemplateCombo, 1);
        const int row = form.AppendRow(catalogue::kCatalogueList);
        form.SetCell(catalogue::kCatalogueList, row, catalogue::kColumnTitle, Gbk(L"【红板举牌】"));
        ctx.pictureWork.pageLines = {Gbk(L"生日快乐"), Gbk(L"联系QQ：10001"), Text(), Text()};
        ::SetForegroundWindow(form.WindowHandle(kMainWindow));
    }
    void TearDown() override {
        g_script = nullptr;
        ::RevokeDragDrop(target);
        form.DestroyWindow(kMainWindow);
        ::DestroyWindow(target);
    }

    // Reads the preview as 按钮5 does, from the site's address.
    void ReadPreviewFrom(std::string_view path) {
        pageDriver.imageSrc = Text(site.Address(path));
        picture::ReadPreview(ctx);
    }

    // Runs the program's events until `done` holds or the bound passes.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            events.ProcessPendingEvents();
            events.WaitForInput(50ms);
        }
        return true;
    }

    // Plays the script, driven by a thread timer, until the drop or, when nothing is dragged,
    // until the release reached the target's window.
    bool Play(DragScript& script) {
        g_script = &script;
        g_releasedOnTarget = false;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, kScriptPeriodMs, RunScriptStep);
        const bool ended =
            PumpUntil([&] { return recorder.dropped || (script.released && g_releasedOnTarget); });
        ::KillTimer(nullptr, timer);
        g_script = nullptr;
        return ended;
    }

    POINT PictureBoxCentre() { return CentreOnScreen(form.ControlWindow(picture::kPictureBox)); }

    OleSession ole;
    GdiplusSession gdiplus;
    Win32EventLoop events;
    Win32Form form{Text("about:blank"),
                   {.pictureBox = PictureBox::Create, .browser = {}, .thumbnailGrid = ThumbnailGrid::Create}};
    WinInetClient internet{events};
    Win32Files files;
    fakes::FakeMessageBoxes messages;
    fakes::FakePageDriver pageDriver;
    fakes::FakeModuleLoader moduleLoader;
    fakes::FakeClock clock;
    fakes::FakeFileDialogs fileDialogs;
    Context ctx{form,  events, messages, internet, pageDriver, moduleLoader,
                files, clock,  {},       {},       fileDialogs};
    LoopbackServer site{[](const std::string& request, int) {
        const auto answer = [](std::string_view type, std::string_view body) {
            return Reply("HTTP/1.1 200 OK\r\nContent-Type: " + std::string(type) + "\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body));
        };
        if (request.starts_with("GET /preview.jpg ")) return answer("image/jpeg", tests::PhotoJpeg());
        if (request.starts_with("GET /preview.gif ")) return answer("image/gif", tests::AnimatedGif());
        return Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
    }};
    std::function<void()> onTick;
    HWND target = CreateTargetWindow();
    DropRecorder recorder;
};

// The dropped file: in our cache, under the template's title with the real extension, holding
// the site's exact bytes.
void ExpectHandedFile(const std::vector<std::wstring>& files, std::wstring_view name,
                      std::string_view bytes) {
    ASSERT_EQ(files.size(), 1U);
    const fs::path file(files[0]);
    EXPECT_EQ(file.filename().wstring(), name);
    EXPECT_EQ(file.parent_path().parent_path(), fs::path(HandedFilesFolder()));
    EXPECT_EQ(FileBytes(file), bytes);
}

// The page timer goes on during the drag, and a wait begun beneath it (a handler's pumping wait,
// as in 生成) ends while the drag still runs: the drag is let go only after both.
TEST_F(HandingOn, ThePictureBoxDragsItsFileAndTheTimersGoOnBeneath) {
    ReadPreviewFrom("/preview.jpg");
    ASSERT_EQ(form.GetPicture(picture::kPictureBox), Bytes(tests::PhotoJpeg()));

    int ticksInDrag = 0;
    bool waitEndedInDrag = false;
    onTick = [&] {
        if (!recorder.entered || recorder.dropped) return;
        ++ticksInDrag;
        if (ticksInDrag == 1) {
            picture::PumpingWait(ctx, 200);
            waitEndedInDrag = !recorder.dropped;
        }
    };
    form.SetTimerPeriod(picture::kPollingTimer, kPageTimerMs);
    DragScript script{.from = PictureBoxCentre(), .to = CentreOnScreen(target)};
    script.release = [&] { return ticksInDrag >= 3 && waitEndedInDrag; };
    ASSERT_TRUE(Play(script));
    form.SetTimerPeriod(picture::kPollingTimer, 0);

    ASSERT_TRUE(recorder.dropped);
    EXPECT_GE(ticksInDrag, 3);
    EXPECT_TRUE(waitEndedInDrag);
    EXPECT_TRUE(recorder.image) << "the image goes with the file";
    ExpectHandedFile(recorder.files, L"【红板举牌】.jpg", tests::PhotoJpeg());
}

// Pressed and moved during a wait (the loading wait of 生成), the drag waits with the button
// held and starts once the wait is over, so the wait ends on time.
TEST_F(HandingOn, ADragBegunDuringAWaitStartsWhenTheWaitIsOver) {
    ReadPreviewFrom("/preview.jpg");
    bool waiting = false;
    bool waitOver = false;
    bool enteredDuringWait = false;
    recorder.onEnter = [&] { enteredDuringWait = !waitOver; };
    onTick = [&] {
        form.SetTimerPeriod(picture::kPollingTimer, 0);
        waiting = true;
        picture::PumpingWait(ctx, 800);
        waitOver = true;
    };
    form.SetTimerPeriod(picture::kPollingTimer, kPageTimerMs);
    DragScript script{.from = PictureBoxCentre(), .to = CentreOnScreen(target)};
    script.started = [&] { return waiting; };
    script.release = [&] { return waitOver && recorder.entered; };
    ASSERT_TRUE(Play(script));

    ASSERT_TRUE(recorder.dropped);
    EXPECT_TRUE(waitOver);
    EXPECT_FALSE(enteredDuringWait) << "the drag ran inside the wait";
    ExpectHandedFile(recorder.files, L"【红板举牌】.jpg", tests::PhotoJpeg());
}

// A box whose last read brought no picture (an error page), and the sample artwork a box shows
// before any read, drag nothing: the release reaches the window under the pointer.
TEST_F(HandingOn, ABoxWithoutAPictureReadDragsNothing) {
    const struct {
        const char* what;
        std::function<void()> fill;
    } rows[] = {
        {"the layout's artwork, as the window shows it at start", [] {}},
        {"an error page read", [this] { ReadPreviewFrom("/gone.jpg"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.fill();
        DragScript script{.from = PictureBoxCentre(), .to = CentreOnScreen(target)};
        script.release = [] { return true; };
        ASSERT_TRUE(Play(script));
        EXPECT_FALSE(recorder.entered);
        EXPECT_FALSE(recorder.dropped);
    }
}

// A made thumbnail of the gallery drags out the same way, under its template's title, its
// picture fetched from the site as the gallery's downloads fetch it.
TEST_F(HandingOn, AMadeThumbnailDragsItsFile) {
    form.CreateWindow(app::GalleryWindowLayout(), {});
    form.SetVisible({app::kGalleryWindow, {}}, true);
    const ControlRef grid{app::kGalleryWindow, app::kGalleryGrid};
    const Bytes gif = web::HttpFetch(ctx, Text(site.Address("/preview.gif")));
    ASSERT_EQ(gif, Bytes(tests::AnimatedGif()));
    for (const std::wstring_view title : {L"【白卡举牌】", L"【闪光灯牌】"})
        form.AddThumbnail(grid, Gbk(title));
    form.SetThumbnail(grid, 1, gif, Text());
    form.SetPictureFileName(grid, 1, Gbk(L"【闪光灯牌】.gif"));
    ::SetForegroundWindow(form.WindowHandle(app::kGalleryWindow));

    const HWND list = ::FindWindowExW(form.ControlWindow(grid), nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_NE(list, nullptr);
    RECT icon{LVIR_ICON, 0, 0, 0};
    ASSERT_TRUE(::SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&icon)));
    POINT from{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    ::ClientToScreen(list, &from);
    DragScript script{.from = from, .to = CentreOnScreen(target)};
    ASSERT_TRUE(Play(script));

    ASSERT_TRUE(recorder.dropped);
    ExpectHandedFile(recorder.files, L"【闪光灯牌】.gif", tests::AnimatedGif());
    form.DestroyWindow(app::kGalleryWindow);
}

}  // namespace
}  // namespace plakaru::platform::win32
