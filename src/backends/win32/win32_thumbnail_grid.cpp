// The thumbnail grid: our own container window around a list view in icon mode, so that the
// list's notifications (LVN_ITEMACTIVATE among them) come to the grid itself. Pictures are
// decoded by GDI+ under the same limits as the picture box, drawn scaled into a 32-bit bitmap
// of the thumbnail size, and added to the list's image list. Each entry keeps its picture's
// bytes, so that every thumbnail is drawn again when the thumbnail size changes with the
// screen's scale.

#include "backends/win32/thumbnail_grid.h"

#include "backends/win32/windows_api.h"

#include <commctrl.h>
#include <objidl.h>
#include <propidl.h>
// (GDI+ needs the COM and property declarations before it.)
#include <gdiplus.h>
#include <shlwapi.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/win32/accessible_annotation.h"
#include "backends/win32/picture_pixels.h"
#include "backends/win32/window_owner.h"
#include "picture/picture_header.h"

namespace plakaru::platform::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"Plakaru.ThumbnailGrid";
constexpr int kEmptyFrame = 0;  // the image list's first image
constexpr UINT_PTR kListSubclassId = 1;
constexpr UINT_PTR kDragTimer = 1;

// The list asks for Enter. The windows' message loop passes keys through the dialog navigation
// (IsDialogMessage), which asks the focused control with WM_GETDLGCODE (lParam: the message in
// question) whether it takes a key; a list view takes arrows and characters only, so Enter
// would become the window's default command and the list would never activate its entry.
LRESULT CALLBACK ListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE: {
            LRESULT code = ::DefSubclassProc(list, message, wParam, lParam);
            const auto* asked = reinterpret_cast<const MSG*>(lParam);
            if (asked != nullptr && asked->message == WM_KEYDOWN && asked->wParam == VK_RETURN)
                code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(list, &ListProcedure, kListSubclassId);
            break;
        default:
            break;
    }
    return ::DefSubclassProc(list, message, wParam, lParam);
}

struct StreamReleaser {
    void operator()(IStream* stream) const { stream->Release(); }
};

// The picture scaled to fit, centred on the thumbnail's canvas, framed in grey; the bare frame
// when the bytes are no picture within the decode limits.
HBITMAP Framed(const Bytes& bytes, SIZE size) {
    Gdiplus::Bitmap canvas(size.cx, size.cy, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&canvas);
    graphics.Clear(Gdiplus::Color(255, 236, 236, 236));
    const std::optional<picture::PictureSize> declared = picture::DeclaredPictureSize(bytes);
    if (declared && picture::WithinDecodeLimits(*declared) && bytes.size() < UINT_MAX - 2) {
        const std::string input = picture::DecoderInput(bytes);
        std::unique_ptr<IStream, StreamReleaser> stream(
            ::SHCreateMemStream(reinterpret_cast<const BYTE*>(input.data()), static_cast<UINT>(input.size())));
        if (stream) {
            Gdiplus::Image image(stream.get(), FALSE);
            const UINT width = image.GetWidth();
            const UINT height = image.GetHeight();
            if (image.GetLastStatus() == Gdiplus::Ok && width > 0 && height > 0 &&
                picture::WithinDecodeLimits({width, height})) {
                const double scale = std::min(static_cast<double>(size.cx) / width, static_cast<double>(size.cy) / height);
                const auto shownWidth = static_cast<INT>(width * scale);
                const auto shownHeight = static_cast<INT>(height * scale);
                graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
                graphics.DrawImage(&image, (size.cx - shownWidth) / 2, (size.cy - shownHeight) / 2, shownWidth,
                                   shownHeight);
            }
        }
    }
    Gdiplus::Pen grey(Gdiplus::Color(255, 160, 160, 160));
    graphics.DrawRectangle(&grey, 0, 0, size.cx - 1, size.cy - 1);
    HBITMAP bitmap = nullptr;
    canvas.GetHBITMAP(Gdiplus::Color(255, 255, 255, 255), &bitmap);
    return bitmap;
}

class Win32ThumbnailGrid final : public ThumbnailGrid {
public:
    explicit Win32ThumbnailGrid(SIZE thumbnail) : thumbnail_(thumbnail) {}
    ~Win32ThumbnailGrid() override {
        if (window_ != nullptr) ::DestroyWindow(window_);
        if (images_ != nullptr) ::ImageList_Destroy(images_);  // the list only shares it
    }
    Win32ThumbnailGrid(const Win32ThumbnailGrid&) = delete;
    Win32ThumbnailGrid& operator=(const Win32ThumbnailGrid&) = delete;

    bool CreateWindowIn(HWND parent, const RECT& bounds, int id) {
        RegisterWindowClassOnce(kWindowClass, &Win32ThumbnailGrid::Procedure);
        const int width = bounds.right - bounds.left;
        const int height = bounds.bottom - bounds.top;
        ::CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, bounds.left,
                          bounds.top, width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          ::GetModuleHandleW(nullptr), this);
        if (window_ == nullptr) return false;
        list_ =
            ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_ICON | LVS_SINGLESEL |
                                  LVS_SHOWSELALWAYS | LVS_AUTOARRANGE | LVS_SHAREIMAGELISTS,
                              0, 0, width, height, window_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (list_ == nullptr) return false;
        ::SetWindowSubclass(list_, &ListProcedure, kListSubclassId, 0);
        return MakeImages();
    }

    [[nodiscard]] HWND Window() const override { return window_; }

    int Add(const std::wstring& title) override {
        entries_.push_back({title, {}, {}});
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = Count();
        item.pszText = entries_.back().title.data();
        item.iImage = kEmptyFrame;
        return static_cast<int>(::SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }

    void Set(int index, const Bytes& picture, const std::wstring& note) override {
        if (index < 0 || index >= Count() || static_cast<std::size_t>(index) >= entries_.size()) return;
        Entry& entry = entries_[static_cast<std::size_t>(index)];
        entry.picture = picture;
        std::wstring text = entry.title;
        if (!note.empty()) text += L"\r\n" + note;
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = index;
        item.pszText = text.data();
        item.iImage = ImageOf(entry);
        ::SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }

    void SetSpokenName(int index, const std::wstring& name) override {
        if (index < 0 || index >= Count()) return;
        // The list's accessible items are numbered from 1.
        Annotate(list_, index + 1, AccessibleProperty::Name, name);
        NotifyAccessibleChange(list_, index + 1, AccessibleProperty::Name);
    }

    void SetSpokenDescription(int index, const std::wstring& description) override {
        if (index < 0 || index >= Count()) return;
        Annotate(list_, index + 1, AccessibleProperty::Description, description);
        NotifyAccessibleChange(list_, index + 1, AccessibleProperty::Description);
    }

    void SetFileName(int index, const Text& name) override {
        if (index >= 0 && static_cast<std::size_t>(index) < entries_.size())
            entries_[static_cast<std::size_t>(index)].fileName = name;
    }

    void SetDragGate(DragGate gate) override { drag_.SetGate(std::move(gate)); }

    void SetThumbnailSize(SIZE thumbnail) override {
        if (list_ == nullptr || (thumbnail.cx == thumbnail_.cx && thumbnail.cy == thumbnail_.cy)) return;
        const SIZE before = thumbnail_;
        HIMAGELIST old = images_;
        thumbnail_ = thumbnail;
        if (!MakeImages()) {  // keeps the pictures it has, at the old size
            thumbnail_ = before;
            images_ = old;
            return;
        }
        for (std::size_t index = 0; index < entries_.size() && static_cast<int>(index) < Count(); ++index) {
            LVITEMW item{};
            item.mask = LVIF_IMAGE;
            item.iItem = static_cast<int>(index);
            item.iImage = ImageOf(entries_[index]);
            ::SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        if (old != nullptr) ::ImageList_Destroy(old);
        ::InvalidateRect(list_, nullptr, TRUE);
    }

    [[nodiscard]] int Count() const override { return static_cast<int>(::SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); }

    // The selected entry: what LVN_ITEMACTIVATE's documentation says to read the activated
    // entry from (LVM_GETNEXTITEM with LVNI_SELECTED); the list holds one at most.
    [[nodiscard]] int Current() const override {
        return static_cast<int>(::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }

    void SetCurrent(int index) override {
        if (index < 0 || index >= Count()) return;
        ListView_SetItemState(list_, index, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        ListView_EnsureVisible(list_, index, FALSE);
    }

    void OnActivated(std::function<void()> handler) override { activated_ = std::move(handler); }

private:
    struct Entry {
        std::wstring title;
        Bytes picture;  // as it was set, drawn again at each thumbnail size
        Text fileName;  // GBK; empty: the picture leaves as an image only
    };

    // The list began to drag an entry (LVN_BEGINDRAG, with the left button): an entry whose
    // picture shows drags out; any other drags nothing.
    void BeginDrag(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
        const Entry& entry = entries_[static_cast<std::size_t>(index)];
        FramePixels frame = FirstFramePixels(entry.picture);
        if (frame.width <= 0) return;
        drag_.Begin(window_, HandedPicture{entry.picture, std::move(frame), entry.fileName});
    }

    // A new image list of the thumbnail size holding the empty frame, given to the list with
    // room between the entries for their titles.
    bool MakeImages() {
        HIMAGELIST images = ::ImageList_Create(thumbnail_.cx, thumbnail_.cy, ILC_COLOR32, 8, 8);
        if (images == nullptr) return false;
        images_ = images;
        AddImage(Framed(Bytes(), thumbnail_));  // kEmptyFrame
        ListView_SetImageList(list_, images_, LVSIL_NORMAL);
        ListView_SetIconSpacing(list_, thumbnail_.cx + 24, thumbnail_.cy + 48);
        return true;
    }

    // The entry's picture drawn into the image list; the empty frame without a picture.
    int ImageOf(const Entry& entry) {
        return entry.picture.empty() ? kEmptyFrame : AddImage(Framed(entry.picture, thumbnail_));
    }

    // Adds a bitmap to the image list and frees it; the empty frame's index when it fails.
    int AddImage(HBITMAP bitmap) {
        if (bitmap == nullptr) return kEmptyFrame;
        const int index = ::ImageList_Add(images_, bitmap, nullptr);
        ::DeleteObject(bitmap);
        return index < 0 ? kEmptyFrame : index;
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* grid = WindowOwner<Win32ThumbnailGrid>(window, message, lParam);
        if (grid == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
        if (grid->window_ != nullptr && grid->drag_.Handle(window, message, wParam)) return 0;
        switch (message) {
            case WM_NCCREATE:
                grid->window_ = window;
                break;
            case WM_NCDESTROY:
                grid->window_ = nullptr;
                grid->list_ = nullptr;
                ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                break;
            case WM_SETFOCUS:  // the focus goes on to the list
                if (grid->list_ != nullptr) ::SetFocus(grid->list_);
                return 0;
            case WM_SETFONT:
                if (grid->list_ != nullptr) ::SendMessageW(grid->list_, WM_SETFONT, wParam, lParam);
                return 0;
            case WM_SIZE:  // the list fills the grid, also after a change of the screen's scale
                if (grid->list_ != nullptr) ::MoveWindow(grid->list_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
                return 0;
            case WM_NOTIFY: {
                const auto* header = reinterpret_cast<const NMHDR*>(lParam);
                if (header->hwndFrom == grid->list_ && header->code == LVN_BEGINDRAG) {
                    grid->BeginDrag(reinterpret_cast<const NMLISTVIEW*>(lParam)->iItem);
                    return 0;
                }
                if (header->hwndFrom == grid->list_ && header->code == LVN_ITEMACTIVATE) {
                    // A copy: the handler may destroy the grid's window and the grid with it.
                    const std::function<void()> activated = grid->activated_;
                    if (activated) activated();
                    return 0;
                }
                break;
            }
            default:
                break;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    SIZE thumbnail_;
    HWND window_ = nullptr;
    HWND list_ = nullptr;
    HIMAGELIST images_ = nullptr;  // ours: the list shares it (LVS_SHAREIMAGELISTS)
    std::vector<Entry> entries_;
    std::function<void()> activated_;
    PictureDrag drag_{kDragTimer};
};

}  // namespace

std::unique_ptr<ThumbnailGrid> ThumbnailGrid::Create(HWND parent, const RECT& bounds, int id, SIZE thumbnail) {
    auto grid = std::make_unique<Win32ThumbnailGrid>(thumbnail);
    if (!grid->CreateWindowIn(parent, bounds, id)) return nullptr;
    return grid;
}

}  // namespace plakaru::platform::win32
