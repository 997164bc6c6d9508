// The picture box on a real window under Wine: what it shows of good, broken and hostile bytes,
// the animation's frames, the menu opened by mouse and keyboard, "复制图片" read back from the
// clipboard, and "另存为…" reaching its handler.

#include "backends/win32/picture_box.h"

#include <gtest/gtest.h>

#include "backends/win32/windows_api.h"

#include <objidl.h>
#include <propidl.h>
// (GDI+ needs the COM and property declarations before it.)
#include <gdiplus.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "backends/win32/handed_files.h"
#include "backends/win32/picture_clipboard.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_event_loop.h"
#include "test_pictures.h"
#include "text/system_texts.h"

namespace plakaru::platform::win32 {
namespace {

using namespace plakaru::tests;

constexpr COLORREF kBackground = RGB(255, 0, 255);  // in none of the pictures
constexpr RECT kBounds{10, 10, 430, 550};           // room for the photograph, 396 x 515
constexpr int kBoxId = 1001;
constexpr auto kBound = std::chrono::seconds(20);

// Runs the thread's messages until `done` holds or the bound passes.
bool PumpUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return true;
}

// The parent window: paints nothing itself and gives its children a known background.
LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static HBRUSH background = ::CreateSolidBrush(kBackground);
    if (message == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(background);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateParent() {
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = ParentProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hbrBackground = ::GetSysColorBrush(COLOR_WINDOW);
        windowClass.lpszClassName = L"Plakaru.PictureTestParent";
        return ::RegisterClassExW(&windowClass);
    }();
    if (registered == 0) return nullptr;
    return ::CreateWindowExW(0, L"Plakaru.PictureTestParent", L"picture box", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20,
                             20, 480, 620, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// What a window shows, read back from its device context.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> colours;  // top row first
    [[nodiscard]] COLORREF At(int x, int y) const { return colours[static_cast<std::size_t>(y * width + x)]; }
    friend bool operator==(const Pixels&, const Pixels&) = default;
};

Pixels Capture(HWND window) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client;
    ::GetClientRect(window, &client);
    Pixels pixels;
    pixels.width = client.right;
    pixels.height = client.bottom;
    HDC screen = ::GetDC(window);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, pixels.width, pixels.height);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, pixels.width, pixels.height, screen, 0, 0, SRCCOPY);
    pixels.colours.reserve(static_cast<std::size_t>(pixels.width * pixels.height));
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) pixels.colours.push_back(::GetPixel(memory, x, y));
    }
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(window, screen);
    return pixels;
}

// True when some pixel inside the rectangle differs from the background.
bool ShowsSomething(const Pixels& pixels, int width, int height) {
    for (int y = 0; y < std::min(height, pixels.height); ++y) {
        for (int x = 0; x < std::min(width, pixels.width); ++x) {
            if (pixels.At(x, y) != kBackground) return true;
        }
    }
    return false;
}

// An independent decode of a still picture's pixels, as 0xAARRGGBB.
class Decoded {
public:
    explicit Decoded(std::string_view bytes) {
        IStream* stream = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
        bitmap_ = std::make_unique<Gdiplus::Bitmap>(stream, FALSE);
        stream->Release();
    }
    [[nodiscard]] int Width() const { return static_cast<int>(bitmap_->GetWidth()); }
    [[nodiscard]] int Height() const { return static_cast<int>(bitmap_->GetHeight()); }
    [[nodiscard]] std::uint32_t Argb(int x, int y) const {
        Gdiplus::Color colour;
        bitmap_->GetPixel(x, y, &colour);
        return colour.GetValue();
    }
    [[nodiscard]] COLORREF Colour(int x, int y) const {
        const std::uint32_t argb = Argb(x, y);
        return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }

private:
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

// What an open popup menu offered, read from inside its own modal loop.
struct MenuSeen {
    bool opened = false;
    std::vector<std::string> texts;  // GBK
    std::vector<bool> enabled;
    std::vector<UINT> ids;
};
MenuSeen* g_seen = nullptr;

void CALLBACK InspectOpenMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND popup = ::FindWindowW(L"#32768", nullptr);
    if (popup == nullptr || !::IsWindowVisible(popup) || g_seen == nullptr) return;
    auto* menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
    if (menu == nullptr) return;
    g_seen->opened = true;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        g_seen->texts.push_back(WideToGbk(text));
        g_seen->enabled.push_back((::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) == 0);
        g_seen->ids.push_back(::GetMenuItemID(menu, i));
    }
    ::KillTimer(nullptr, timer);
    ::EndMenu();
}

// Runs `open`, which should open the box's menu and return once it has closed again; what the
// menu offered while it was open.
MenuSeen SeeMenu(const std::function<void()>& open) {
    MenuSeen seen;
    g_seen = &seen;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, InspectOpenMenu);
    open();
    ::KillTimer(nullptr, timer);
    g_seen = nullptr;
    return seen;
}

const std::vector<std::string> kMenuTexts{std::string(texts::kMenuCopyPicture), std::string(texts::kMenuSaveAs)};

class PictureBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus.Started());
        ASSERT_NE(parent, nullptr);
        box = PictureBox::Create(parent, kBounds, kBoxId, true);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(::GetDlgItem(parent, kBoxId), box->Window());
        ::UpdateWindow(parent);
    }
    void TearDown() override {
        box.reset();
        if (parent != nullptr) ::DestroyWindow(parent);
    }

    MenuSeen OpenByContextMenuKey() {
        return SeeMenu([this] { ::SendMessageW(box->Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(box->Window()), -1); });
    }
    // The command id of the menu entry with this text.
    UINT CommandOf(std::string_view entry) {
        const MenuSeen seen = OpenByContextMenuKey();
        for (std::size_t i = 0; i < seen.texts.size(); ++i) {
            if (seen.texts[i] == entry) return seen.ids[i];
        }
        ADD_FAILURE() << "no such entry";
        return 0;
    }
    void Choose(std::string_view entry) {
        const UINT id = CommandOf(entry);
        ::SendMessageW(box->Window(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }

    GdiplusSession gdiplus;
    HWND parent = CreateParent();
    std::unique_ptr<PictureBox> box;
};

TEST_F(PictureBoxTest, ShowsReadablePicturesUnscaledAndKeepsEveryByteAsGiven) {
    const struct {
        const char* name;
        Bytes bytes;
        bool shows;
    } rows[] = {
        {"a JPEG", Bytes(PhotoJpeg()), true},
        {"a PNG", Bytes(IconPng()), true},
        {"an animated GIF", Bytes(AnimatedGif()), true},
        {"a one-pixel GIF", GifDeclaring(1, 1), true},
        {"nothing", Bytes(), false},
        {"an HTML page", Bytes(std::string_view("<!DOCTYPE html><title>502</title>")), false},
        {"random bytes", Bytes(std::string_view("\x00\x01\x02\x03garbage\xFF\xD8", 13)), false},
        {"a GIF header alone", Bytes(std::string_view("GIF89a")), false},
        {"half a GIF", FirstHalf(AnimatedGif()), true},
        {"half a JPEG", FirstHalf(PhotoJpeg()), true},
        {"a GIF claiming 30000 x 30000", GifDeclaring(30000, 30000), false},
        {"a GIF whose frame claims 30000 x 30000", GifDeclaring(10, 30000), false},
        {"a PNG claiming 30000 x 30000", PngDeclaring(30000, 30000), false},
        {"a JPEG claiming 30000 x 30000", JpegDeclaring(30000, 30000), false},
        {"a PNG claiming 5000 x 5000", PngDeclaring(5000, 5000), false},
        {"a PNG claiming 1 x 100000000", PngDeclaring(1, 100000000), false},
        {"a PNG as wide as a picture may be", GreyPng(16384, 1, '\0'), true},
        {"a PNG one pixel wider", GreyPng(16385, 1, '\0'), false},
        {"a PNG as tall as a picture may be", GreyPng(1, 16384, '\0'), true},
        {"a PNG one pixel taller", GreyPng(1, 16385, '\0'), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        box->Show(row.bytes);
        EXPECT_EQ(box->Picture(), row.bytes);
        const Pixels shown = Capture(box->Window());
        EXPECT_EQ(ShowsSomething(shown, shown.width, shown.height), row.shows);
    }

    // Still pictures show their own pixels from the top-left corner, unscaled, and the
    // background around them.
    for (const std::string_view still : {PhotoJpeg(), IconPng()}) {
        box->Show(Bytes(still));
        const Decoded expected(still);
        const Pixels shown = Capture(box->Window());
        for (const auto& [x, y] : {std::pair{0, 0}, {expected.Width() / 2, expected.Height() / 3},
                                   {expected.Width() - 1, expected.Height() - 1}}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(shown.At(x, y), expected.Colour(x, y));
        }
        EXPECT_EQ(shown.At(expected.Width(), 0), kBackground);
        EXPECT_EQ(shown.At(0, expected.Height()), kBackground);
    }

    // A transparent pixel shows the parent's background through it.
    box->Show(TransparentGif());
    EXPECT_EQ(Capture(box->Window()).At(0, 0), kBackground);
}

TEST_F(PictureBoxTest, AnAnimatedGifPlaysItsFramesAndStopsWhenTheWindowGoes) {
    box->Show(Bytes(AnimatedGif()));
    const Pixels first = Capture(box->Window());
    ASSERT_TRUE(ShowsSomething(first, 56, 21));
    EXPECT_TRUE(PumpUntil([&] { return Capture(box->Window()) != first; })) << "no other frame showed";
    // The window goes while frames are due: the box keeps its bytes and no longer has a window.
    ::DestroyWindow(parent);
    parent = nullptr;
    EXPECT_EQ(box->Window(), nullptr);
    EXPECT_EQ(box->Picture(), Bytes(AnimatedGif()));
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    box->Show(Bytes(IconPng()));
    EXPECT_EQ(box->Picture(), Bytes(IconPng()));
}

TEST_F(PictureBoxTest, MenuEntriesAreGrayedUntilAPictureShows) {
    const std::vector<bool> both{true, true};
    const std::vector<bool> neither{false, false};
    MenuSeen seen = OpenByContextMenuKey();
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.texts, kMenuTexts);
    EXPECT_EQ(seen.enabled, neither) << "before any picture";
    box->ShowArtwork(Bytes(PhotoJpeg()));
    const Pixels artwork = Capture(box->Window());
    EXPECT_TRUE(ShowsSomething(artwork, artwork.width, artwork.height));
    EXPECT_EQ(box->Picture(), Bytes(PhotoJpeg()));
    EXPECT_EQ(OpenByContextMenuKey().enabled, neither) << "design-time artwork is no picture read";
    const struct {
        const char* name;
        Bytes bytes;
        std::vector<bool> enabled;
    } rows[] = {
        {"an animated GIF", Bytes(AnimatedGif()), both},
        {"a read that brought nothing", Bytes(), neither},
        {"a JPEG", Bytes(PhotoJpeg()), both},
        {"bytes that are not a picture", Bytes(std::string_view("<html><body>404</body></html>")), neither},
        {"a PNG", Bytes(IconPng()), both},
        {"a PNG too large to decode", PngDeclaring(5000, 5000), neither},
        {"a GIF of one transparent pixel", TransparentGif(), both},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        box->Show(row.bytes);
        seen = OpenByContextMenuKey();
        EXPECT_TRUE(seen.opened);
        EXPECT_EQ(seen.enabled, row.enabled);
    }
}

// "所有模板…" where the box offers it: after a separator, enabled while no picture shows, and
// chosen from the menu or by Ctrl+T anywhere in the top-level window. Documented behaviour
// relied on: TranslateAccelerator turns a WM_KEYDOWN taken from the thread's queue into
// WM_COMMAND for the given window, with 1 in wParam's high word; an FCONTROL entry needs CTRL
// held down, which for a message from the queue is the thread's key state (SetKeyboardState).
TEST_F(PictureBoxTest, AllTemplatesIsOfferedAlwaysAndCtrlTChoosesIt) {
    int chosen = 0;
    box->OfferAllTemplates([&chosen] { ++chosen; });
    const MenuSeen seen = OpenByContextMenuKey();
    const std::string entry = std::string(texts::kMenuAllTemplates) + "\tCtrl+T";
    ASSERT_EQ(seen.texts.size(), 4U);
    EXPECT_EQ(seen.texts[3], entry);
    EXPECT_TRUE(seen.enabled[3]) << "offered while no picture shows";
    EXPECT_FALSE(seen.enabled[0]);
    Choose(entry);
    EXPECT_EQ(chosen, 1);

    Win32EventLoop events;
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    ::PostMessageW(box->Window(), WM_KEYDOWN, 'T', 0);
    events.ProcessPendingEvents();
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(chosen, 2);
    ::PostMessageW(box->Window(), WM_KEYDOWN, 'T', 0);  // T alone is no shortcut
    events.ProcessPendingEvents();
    EXPECT_EQ(chosen, 2);

    box.reset();  // the shortcut goes with the box
    EXPECT_EQ(::GetPropW(parent, kAcceleratorsMark), nullptr);
}

TEST_F(PictureBoxTest, RightClickTheMenuKeyAndShiftF10OpenTheMenu) {
    box->Show(Bytes(IconPng()));
    HWND window = box->Window();
    const auto key = [window](WPARAM code, bool shift) {
        return [window, code, shift] {
            BYTE keys[256] = {};
            ::GetKeyboardState(keys);
            keys[VK_SHIFT] = shift ? 0x80 : 0;
            ::SetKeyboardState(keys);
            const UINT down = code == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
            ::SendMessageW(window, down, code, 1);
            ::SendMessageW(window, down == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP, code, 0xC0000001);
            keys[VK_SHIFT] = 0;
            ::SetKeyboardState(keys);
        };
    };
    const struct {
        const char* name;
        std::function<void()> open;
        bool opens;
    } rows[] = {
        {"right-click", [window] {
             ::SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
             ::SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
         }, true},
        {"the menu key", key(VK_APPS, false), true},
        {"Shift+F10", key(VK_F10, true), true},
        {"F10 alone", key(VK_F10, false), false},
        {"a right-click of the mouse, through the display", [this, window] {
             // Real input goes to the window under the pointer, once its window is in front.
             ::SetForegroundWindow(parent);
             POINT centre{40, 40};
             ::ClientToScreen(window, &centre);
             ::SetCursorPos(centre.x, centre.y);
             INPUT clicks[2] = {};
             clicks[0].type = clicks[1].type = INPUT_MOUSE;
             clicks[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
             clicks[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
             ::SendInput(2, clicks, sizeof(INPUT));
             PumpUntil([] { return g_seen->opened; });
         }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const MenuSeen seen = SeeMenu(row.open);
        EXPECT_EQ(seen.opened, row.opens);
        if (row.opens) {
            EXPECT_EQ(seen.texts, kMenuTexts);
        }
    }

    // A box without a menu opens none.
    std::unique_ptr<PictureBox> plain = PictureBox::Create(parent, RECT{0, 0, 60, 60}, kBoxId + 1, false);
    ASSERT_NE(plain, nullptr);
    plain->Show(Bytes(IconPng()));
    const MenuSeen none = SeeMenu([&] {
        ::SendMessageW(plain->Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(plain->Window()), -1);
        ::SendMessageW(plain->Window(), WM_KEYDOWN, VK_APPS, 1);
    });
    EXPECT_FALSE(none.opened);
}

// The clipboard's contents in `format`, empty when there are none.
std::string ClipboardBytes(UINT format) {
    std::string bytes;
    if (::OpenClipboard(nullptr) == FALSE) return bytes;
    if (HANDLE data = ::GetClipboardData(format); data != nullptr) {
        if (const void* locked = ::GlobalLock(data); locked != nullptr) {
            bytes.assign(static_cast<const char*>(locked), ::GlobalSize(data));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return bytes;
}

void PutTextOnClipboard(HWND owner) {
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    HGLOBAL text = ::GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(::GlobalLock(text), "old", 4);
    ::GlobalUnlock(text);
    ::SetClipboardData(CF_TEXT, text);
    ::CloseClipboard();
}

// The files a CF_HDROP block on the clipboard names, as a program that pastes files reads them
// (DragQueryFileW: 0xFFFFFFFF asks for the count).
std::vector<std::wstring> ClipboardFiles() {
    std::vector<std::wstring> files;
    if (::OpenClipboard(nullptr) == FALSE) return files;
    if (auto* drop = static_cast<HDROP>(::GetClipboardData(CF_HDROP)); drop != nullptr) {
        const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
            files.push_back(name);
        }
    }
    ::CloseClipboard();
    return files;
}

std::string FileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "复制图片" puts the image, a GIF's bytes and the picture's file (CF_HDROP, with "Preferred
// DropEffect" saying a paste copies it, as file managers read it) on the clipboard. The file is
// in our cache under its Chinese name, written through the wide calls, and holds the exact bytes.
TEST_F(PictureBoxTest, CopyLeavesTheShownFrameAndForAGifItsExactBytesOnTheClipboard) {
    const UINT gifFormat = ::RegisterClipboardFormatW(kGifClipboardFormat);
    const UINT dropEffect = ::RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
    const DWORD copy = DROPEFFECT_COPY;
    const struct {
        const char* name;
        std::string_view bytes;
        int width;
        int height;
        bool gif;
        std::wstring_view file;  // empty: the picture has no file name
    } rows[] = {
        {"animated GIF", AnimatedGif(), 56, 21, true, L"【闪光灯牌】.gif"},
        {"PNG without a file name", IconPng(), 48, 48, false, L""},
        {"JPEG", PhotoJpeg(), 396, 515, false, L"【红板举牌】.jpg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PutTextOnClipboard(parent);
        box->Show(Bytes(row.bytes));
        box->SetFileName(Text(WideToGbk(row.file)));
        Choose(texts::kMenuCopyPicture);

        const std::vector<std::wstring> files = ClipboardFiles();
        if (row.file.empty()) {
            EXPECT_TRUE(files.empty());
        } else {
            ASSERT_EQ(files.size(), 1U);
            const std::filesystem::path file(files[0]);
            EXPECT_EQ(file.filename().wstring(), row.file);
            EXPECT_EQ(file.parent_path().parent_path(), std::filesystem::path(HandedFilesFolder()));
            EXPECT_EQ(FileBytes(files[0]), row.bytes);
            EXPECT_EQ(ClipboardBytes(dropEffect),
                      std::string(reinterpret_cast<const char*>(&copy), sizeof(copy)));
        }

        const std::string dib = ClipboardBytes(CF_DIB);
        ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.data(), sizeof(header));
        EXPECT_EQ(header.biWidth, row.width);
        EXPECT_EQ(std::abs(header.biHeight), row.height);
        EXPECT_EQ(ClipboardBytes(CF_TEXT), "") << "the clipboard was emptied first";
        EXPECT_EQ(ClipboardBytes(gifFormat), row.gif ? std::string(row.bytes) : std::string());
        if (row.gif) continue;
        // An opaque still picture: the DIB's pixels are the picture's own.
        ASSERT_EQ(header.biBitCount, 32);
        ASSERT_GT(header.biHeight, 0);
        ASSERT_GE(dib.size(), sizeof(header) + std::size_t{4} * row.width * row.height);
        const Decoded expected(row.bytes);
        for (const auto& [x, y] : {std::pair{0, 0}, {row.width / 2, row.height / 2}, {row.width - 1, row.height - 1}}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, dib.data() + sizeof(header) + 4 * (std::size_t(row.height - 1 - y) * row.width + x), 4);
            EXPECT_EQ(pixel & 0xFFFFFF, expected.Argb(x, y) & 0xFFFFFF);
        }
    }

    // Without a picture the entry does nothing, even when its command arrives.
    PutTextOnClipboard(parent);
    box->Show(Bytes(std::string_view("not a picture")));
    ::SendMessageW(box->Window(), WM_COMMAND, MAKEWPARAM(CommandOf(texts::kMenuCopyPicture), 0), 0);
    EXPECT_EQ(ClipboardBytes(CF_TEXT), std::string("old\0", 4));
}

std::function<void()> g_whileMenuOpen;

void CALLBACK RunWhileMenuOpen(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND popup = ::FindWindowW(L"#32768", nullptr);
    if (popup == nullptr || !::IsWindowVisible(popup)) return;
    ::KillTimer(nullptr, timer);
    if (g_whileMenuOpen) g_whileMenuOpen();
}

TEST_F(PictureBoxTest, TheBoxMayGoWhileItsMenuIsOpen) {
    box->Show(Bytes(AnimatedGif()));
    HWND window = box->Window();
    bool ran = false;
    g_whileMenuOpen = [this, &ran] {
        ran = true;
        box.reset();
    };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, RunWhileMenuOpen);
    const auto started = std::chrono::steady_clock::now();
    ::SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), -1);
    ::KillTimer(nullptr, timer);
    g_whileMenuOpen = nullptr;
    EXPECT_TRUE(ran);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kBound) << "the menu stayed open";
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_TRUE(PumpUntil([] { return ::FindWindowW(L"#32768", nullptr) == nullptr || !::IsWindowVisible(::FindWindowW(L"#32768", nullptr)); }));
}

TEST(PackedDib, TransparentPixelsAreDrawnOverWhite) {
    const FramePixels frame{2, 1, {0x00000000U, 0x80FF0000U}};
    const std::string dib = PackedDib(frame);
    ASSERT_EQ(dib.size(), sizeof(BITMAPINFOHEADER) + 8);
    std::uint32_t pixels[2];
    std::memcpy(pixels, dib.data() + sizeof(BITMAPINFOHEADER), 8);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFU);
    EXPECT_EQ(pixels[1], 0xFFFF7F7FU);
}

TEST_F(PictureBoxTest, SaveAsReachesItsHandlerOnlyWhileAPictureShows) {
    int calls = 0;
    box->OnSaveAs([&calls] { ++calls; });
    const UINT saveAs = CommandOf(texts::kMenuSaveAs);
    ::SendMessageW(box->Window(), WM_COMMAND, MAKEWPARAM(saveAs, 0), 0);
    EXPECT_EQ(calls, 0) << "no picture yet";
    box->Show(Bytes(AnimatedGif()));
    Choose(texts::kMenuSaveAs);
    EXPECT_EQ(calls, 1);

    // Chosen on the open menu with the keyboard: down twice to the second entry, then Enter.
    g_whileMenuOpen = [] {
        HWND popup = ::FindWindowW(L"#32768", nullptr);
        for (const WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN}) {
            ::PostMessageW(popup, WM_KEYDOWN, key, 1);
            ::PostMessageW(popup, WM_KEYUP, key, 0xC0000001);
        }
    };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, RunWhileMenuOpen);
    ::SendMessageW(box->Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(box->Window()), -1);
    ::KillTimer(nullptr, timer);
    g_whileMenuOpen = nullptr;
    EXPECT_TRUE(PumpUntil([&calls] { return calls == 2; }));

    // A handler may destroy the box, window and all, from inside its own menu command.
    box->OnSaveAs([this, &calls] {
        ++calls;
        box.reset();
    });
    ::SendMessageW(box->Window(), WM_COMMAND, MAKEWPARAM(saveAs, 0), 0);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(::GetDlgItem(parent, kBoxId), nullptr);
}

}  // namespace
}  // namespace plakaru::platform::win32
