// The picture box window: the bytes go to GDI+ through a stream over a copy of them, once the
// headers have shown a size within the decode limits. The frame shown is kept as a 32-bit
// bitmap, drawn from the top-left corner over the parent's background at the screen's scale.

#include "backends/win32/picture_box.h"

#include "backends/win32/windows_api.h"

#include <objidl.h>
#include <propidl.h>
// (GDI+ needs the COM and property declarations before it.)
#include <gdiplus.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "backends/win32/handed_files.h"
#include "backends/win32/handed_picture.h"
#include "backends/win32/picture_clipboard.h"
#include "backends/win32/picture_pixels.h"
#include "backends/win32/screen_scale.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_event_loop.h"
#include "backends/win32/window_owner.h"
#include "picture/picture_header.h"
#include "text/system_texts.h"

namespace plakaru::platform::win32 {
namespace {

using picture::DeclaredPictureSize;
using picture::DecoderInput;
using picture::PictureSize;
using picture::WithinDecodeLimits;

constexpr wchar_t kWindowClass[] = L"Plakaru.PictureBox";
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT_PTR kDragTimer = 2;
constexpr UINT kCopyPictureCommand = 0x5101;
constexpr UINT kSaveAsCommand = 0x5102;
constexpr UINT kAllTemplatesCommand = 0x5103;
// Frame delays under 20 ms play at 100 ms, as web browsers play them.
constexpr UINT kShortestDelayMs = 20;
constexpr UINT kDelayForShortMs = 100;

struct ComReleaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
using OwnedStream = std::unique_ptr<IStream, ComReleaser>;

struct MenuDestroyer {
    void operator()(HMENU menu) const { ::DestroyMenu(menu); }
};
using OwnedMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

// Frame delays in milliseconds, from the GIF's PropertyTagFrameDelay (hundredths of a second).
std::vector<UINT> FrameDelays(Gdiplus::Image& image, UINT frames) {
    std::vector<UINT> delays(frames, kDelayForShortMs);
    const UINT size = image.GetPropertyItemSize(PropertyTagFrameDelay);
    if (size < sizeof(Gdiplus::PropertyItem)) return delays;
    std::vector<std::uint64_t> storage((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(storage.data());
    if (image.GetPropertyItem(PropertyTagFrameDelay, size, item) != Gdiplus::Ok || item->value == nullptr) {
        return delays;
    }
    const auto* hundredths = static_cast<const LONG*>(item->value);
    const std::size_t given = std::min<std::size_t>(item->length / sizeof(LONG), frames);
    for (std::size_t i = 0; i < given; ++i) {
        const UINT ms = hundredths[i] > 0 ? static_cast<UINT>(std::min<LONG>(hundredths[i], 100000)) * 10 : 0;
        delays[i] = ms < kShortestDelayMs ? kDelayForShortMs : ms;
    }
    return delays;
}

class Win32PictureBox final : public PictureBox {
public:
    explicit Win32PictureBox(bool withMenu) {
        if (!withMenu) return;
        menu_.reset(::CreatePopupMenu());
        if (!menu_) return;
        ::AppendMenuW(menu_.get(), MF_STRING, kCopyPictureCommand, GbkToWide(texts::kMenuCopyPicture).c_str());
        ::AppendMenuW(menu_.get(), MF_STRING, kSaveAsCommand, GbkToWide(texts::kMenuSaveAs).c_str());
        UpdateMenu();
    }
    ~Win32PictureBox() override {
        if (menuOpen_) ::EndMenu();  // the box went from a handler run by its open menu
        DropShortcut();
        if (window_ != nullptr) ::DestroyWindow(window_);
        if (accelerators_ != nullptr) ::DestroyAcceleratorTable(accelerators_);
    }
    Win32PictureBox(const Win32PictureBox&) = delete;
    Win32PictureBox& operator=(const Win32PictureBox&) = delete;

    bool CreateWindowIn(HWND parent, const RECT& bounds, int id) {
        RegisterWindowClassOnce(kWindowClass, &Win32PictureBox::Procedure, sizeof(Win32PictureBox*), CS_DBLCLKS);
        ::CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, bounds.left, bounds.top,
                          bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), this);
        return window_ != nullptr;
    }

    [[nodiscard]] HWND Window() const override { return window_; }

    void Show(const Bytes& picture) override { Display(picture, false); }
    void ShowArtwork(const Bytes& artwork) override { Display(artwork, true); }

    [[nodiscard]] const Bytes& Picture() const override { return bytes_; }

    void OnSaveAs(std::function<void()> handler) override { saveAs_ = std::move(handler); }

    void SetFileName(const Text& name) override { fileName_ = name; }
    void SetDragGate(DragGate gate) override { drag_.SetGate(std::move(gate)); }

    void OfferAllTemplates(std::function<void()> handler) override {
        if (!menu_ || allTemplates_ || window_ == nullptr) return;
        allTemplates_ = std::move(handler);
        ::AppendMenuW(menu_.get(), MF_SEPARATOR, 0, nullptr);
        const std::wstring entry = GbkToWide(texts::kMenuAllTemplates) + L"\tCtrl+T";
        ::AppendMenuW(menu_.get(), MF_STRING, kAllTemplatesCommand, entry.c_str());
        ACCEL shortcut{FCONTROL | FVIRTKEY, 'T', kAllTemplatesCommand};
        accelerators_ = ::CreateAcceleratorTable(&shortcut, 1);
        HWND root = ::GetAncestor(window_, GA_ROOT);
        if (accelerators_ != nullptr && root != nullptr) {
            ::SetPropW(root, kAcceleratorsMark, accelerators_);
            ::SetPropW(root, kAcceleratorTargetMark, window_);
        }
    }

private:
    // The box's own slot in its window's extra bytes (not GWLP_USERDATA, which a subclassing
    // skin may use).
    static constexpr int kBoxSlot = 0;

    void Display(const Bytes& picture, bool artwork) {
        Clear();
        if (window_ != nullptr) drag_.Cancel(window_);  // a waiting drag took the earlier picture
        fileName_ = Text();
        bytes_ = picture;
        artwork_ = artwork;
        Load();
        UpdateMenu();
        if (window_ != nullptr) ::InvalidateRect(window_, nullptr, TRUE);
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* box = WindowOwner<Win32PictureBox>(window, message, lParam, kBoxSlot);
        if (box == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_NCCREATE) box->window_ = window;
        if (message == WM_NCDESTROY) {
            ::SetWindowLongPtrW(window, kBoxSlot, 0);
            box->StopAnimation();
            box->window_ = nullptr;
            return ::DefWindowProcW(window, message, wParam, lParam);
        }
        return box->Handle(message, wParam, lParam);
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        // The drag's own messages first: it may take the release, the mouse's loss and its timer.
        if (drag_.Handle(window_, message, wParam)) return 0;
        switch (message) {
            case WM_ERASEBKGND:
                return 1;  // painted with the picture, without flicker
            case WM_PAINT:
                Paint();
                return 0;
            case WM_TIMER:
                if (wParam == kAnimationTimer) {
                    NextFrame();
                    return 0;
                }
                break;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
                if (menu_) ::SetFocus(window_);  // so that the menu key reaches the box
                if (message == WM_LBUTTONDOWN && HoldsPicture())
                    drag_.Pressed(window_, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
                break;
            case WM_MOUSEMOVE:
                if ((wParam & MK_LBUTTON) != 0 &&
                    drag_.Moved(window_, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)},
                                [this] { return Handed(); }))
                    return 0;
                break;
            case WM_SETFOCUS:
            case WM_KILLFOCUS:
                ::InvalidateRect(window_, nullptr, FALSE);  // the focus mark comes or goes
                break;
            case WM_CONTEXTMENU:
                if (menu_) {
                    OpenMenu(lParam);
                    return 0;
                }
                break;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (menu_ && IsMenuKey(wParam)) {
                    OpenMenu(-1);
                    return 0;
                }
                break;
            case WM_KEYUP:
            case WM_SYSKEYUP:
                // The default handling would open the menu a second time from the key's release.
                if (menu_ && IsMenuKey(wParam)) return 0;
                break;
            case WM_COMMAND:
                // From the menu (0) or from the window's shortcut (1).
                if (HIWORD(wParam) <= 1 && lParam == 0) return RunCommand(LOWORD(wParam)), 0;
                break;
            default:
                break;
        }
        return ::DefWindowProcW(window_, message, wParam, lParam);
    }

    static bool IsMenuKey(WPARAM key) {
        return key == VK_APPS || (key == VK_F10 && (::GetKeyState(VK_SHIFT) & 0x8000) != 0);
    }

    // True while a picture read at run time shows: what the menu offers.
    [[nodiscard]] bool HoldsPicture() const { return frame_ != nullptr && !artwork_; }

    void UpdateMenu() {
        if (!menu_) return;
        const UINT state = MF_BYCOMMAND | (HoldsPicture() ? MF_ENABLED : MF_GRAYED);
        ::EnableMenuItem(menu_.get(), kCopyPictureCommand, state);
        ::EnableMenuItem(menu_.get(), kSaveAsCommand, state);
    }

    // At the mouse (screen coordinates in `where`), or near the box's corner from the keyboard.
    void OpenMenu(LPARAM where) {
        if (menuOpen_) return;
        POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
        if (where == -1) {
            at = POINT{8, 8};
            ::ClientToScreen(window_, &at);
        }
        UpdateMenu();
        menuOpen_ = true;
        // The menu runs its own message loop, in which a handler may destroy the box.
        const std::weak_ptr<int> alive = alive_;
        // The chosen entry comes back as WM_COMMAND, after the menu has closed.
        ::TrackPopupMenuEx(menu_.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, window_, nullptr);
        if (!alive.expired()) menuOpen_ = false;
    }

    // The window's shortcut goes with the box.
    void DropShortcut() {
        if (accelerators_ == nullptr || window_ == nullptr) return;
        HWND root = ::GetAncestor(window_, GA_ROOT);
        if (root != nullptr && ::GetPropW(root, kAcceleratorTargetMark) == window_) {
            ::RemovePropW(root, kAcceleratorsMark);
            ::RemovePropW(root, kAcceleratorTargetMark);
        }
    }

    void RunCommand(UINT command) {
        if (command == kAllTemplatesCommand) {
            // A copy: the handler may destroy the box's window and the box with it.
            const std::function<void()> allTemplates = allTemplates_;
            if (allTemplates) allTemplates();
            return;
        }
        if (!menu_ || !HoldsPicture()) return;
        if (command == kCopyPictureCommand) {
            CopyToClipboard();
        } else if (command == kSaveAsCommand) {
            // A copy: the handler may destroy the box's window and the box with it, so nothing
            // of the box is touched after it.
            const std::function<void()> saveAs = saveAs_;
            if (saveAs) saveAs();
        }
    }

    // What the picture shown leaves with: its bytes, the frame shown now and its file's name.
    [[nodiscard]] std::optional<HandedPicture> Handed() const {
        if (!HoldsPicture()) return std::nullopt;
        return HandedPicture{bytes_, PixelsOf(*frame_), fileName_};
    }

    void CopyToClipboard() const {
        const std::optional<HandedPicture> picture = Handed();
        if (!picture) return;
        PutPictureOnClipboard(window_, HandedFormats(*picture, HandedTo::Clipboard, HandedFilesFolder()));
    }

    void Clear() {
        StopAnimation();
        frame_.reset();
        image_.reset();
        stream_.reset();
        gif_ = false;
        frames_ = 0;
        current_ = 0;
        delays_.clear();
    }

    // Decodes the first frame when the headers declare a size within the limits.
    void Load() {
        const std::optional<PictureSize> declared = DeclaredPictureSize(bytes_);
        if (!declared || !WithinDecodeLimits(*declared) || bytes_.size() > UINT_MAX - 2) return;
        const std::string input = DecoderInput(bytes_);
        stream_.reset(::SHCreateMemStream(reinterpret_cast<const BYTE*>(input.data()), static_cast<UINT>(input.size())));
        if (!stream_) return;
        image_ = std::make_unique<Gdiplus::Image>(stream_.get(), FALSE);
        const PictureSize size{image_->GetWidth(), image_->GetHeight()};
        if (image_->GetLastStatus() != Gdiplus::Ok || !WithinDecodeLimits(size)) {
            Clear();
            return;
        }
        GUID format{};
        gif_ = image_->GetRawFormat(&format) == Gdiplus::Ok && format == Gdiplus::ImageFormatGIF;
        frames_ = gif_ ? std::max<UINT>(image_->GetFrameCount(&Gdiplus::FrameDimensionTime), 1) : 1;
        frame_ = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(size.width), static_cast<INT>(size.height),
                                                   PixelFormat32bppARGB);
        if (frame_->GetLastStatus() != Gdiplus::Ok || !DrawFrame()) {
            Clear();  // not even one frame decodes
            return;
        }
        if (frames_ > 1 && window_ != nullptr) {
            delays_ = FrameDelays(*image_, frames_);
            ::SetTimer(window_, kAnimationTimer, delays_[0], nullptr);
        }
    }

    // Draws the image's active frame into the frame bitmap.
    bool DrawFrame() {
        Gdiplus::Graphics graphics(frame_.get());
        graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
        const auto width = static_cast<INT>(frame_->GetWidth());
        const auto height = static_cast<INT>(frame_->GetHeight());
        return graphics.DrawImage(image_.get(), 0, 0, width, height) == Gdiplus::Ok;
    }

    void NextFrame() {
        if (frames_ <= 1 || window_ == nullptr) return;
        current_ = (current_ + 1) % frames_;
        if (image_->SelectActiveFrame(&Gdiplus::FrameDimensionTime, current_) == Gdiplus::Ok) DrawFrame();
        ::InvalidateRect(window_, nullptr, FALSE);
        ::SetTimer(window_, kAnimationTimer, delays_[current_], nullptr);
    }

    void StopAnimation() {
        if (window_ != nullptr) ::KillTimer(window_, kAnimationTimer);
    }

    void Paint() {
        PAINTSTRUCT paint;
        HDC target = ::BeginPaint(window_, &paint);
        RECT client;
        ::GetClientRect(window_, &client);
        HDC memory = ::CreateCompatibleDC(target);
        HBITMAP canvas = ::CreateCompatibleBitmap(target, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
        HGDIOBJ previous = ::SelectObject(memory, canvas);
        // The parent's background, as for a static control, so the form's and the skin's
        // colours show around and through the picture.
        auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(::GetParent(window_), WM_CTLCOLORSTATIC,
                                                             reinterpret_cast<WPARAM>(memory),
                                                             reinterpret_cast<LPARAM>(window_)));
        ::FillRect(memory, &client, brush != nullptr ? brush : ::GetSysColorBrush(COLOR_BTNFACE));
        if (frame_) {
            // At the screen's scale, as the rest of the window.
            const UINT dpi = DpiOf(window_);
            Gdiplus::Graphics graphics(memory);
            graphics.DrawImage(frame_.get(), 0, 0, Scaled(static_cast<INT>(frame_->GetWidth()), dpi),
                               Scaled(static_cast<INT>(frame_->GetHeight()), dpi));
        }
        if (::GetFocus() == window_) {
            // The focus mark: a frame of the selection colour, two pixels wide, that shows on
            // any picture.
            RECT mark = client;
            for (int ring = 0; ring < 2; ++ring) {
                ::InflateRect(&mark, -1, -1);
                ::FrameRect(memory, &mark, ::GetSysColorBrush(COLOR_HIGHLIGHT));
            }
        }
        ::BitBlt(target, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, previous);
        ::DeleteObject(canvas);
        ::DeleteDC(memory);
        ::EndPaint(window_, &paint);
    }

    HWND window_ = nullptr;
    Bytes bytes_;
    Text fileName_;  // GBK; empty: the picture leaves as an image only
    bool artwork_ = false;
    PictureDrag drag_{kDragTimer};
    const std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // expires with the box
    OwnedMenu menu_;
    bool menuOpen_ = false;
    std::function<void()> saveAs_;
    std::function<void()> allTemplates_;
    HACCEL accelerators_ = nullptr;  // Ctrl+T, on the top-level window while the box lives
    // The decoder reads from the stream for as long as the image lives.
    OwnedStream stream_;
    std::unique_ptr<Gdiplus::Image> image_;
    std::unique_ptr<Gdiplus::Bitmap> frame_;  // the frame shown; null while no picture shows
    bool gif_ = false;
    UINT frames_ = 0;
    UINT current_ = 0;
    std::vector<UINT> delays_;
};

}  // namespace

std::unique_ptr<PictureBox> PictureBox::Create(HWND parent, const RECT& bounds, int id, bool withMenu) {
    auto box = std::make_unique<Win32PictureBox>(withMenu);
    if (!box->CreateWindowIn(parent, bounds, id)) return nullptr;
    return box;
}

GdiplusSession::GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) token_ = token;
}

GdiplusSession::~GdiplusSession() {
    if (token_ != 0) Gdiplus::GdiplusShutdown(static_cast<ULONG_PTR>(token_));
}

}  // namespace plakaru::platform::win32
