#include "backends/win32/picture_drag.h"

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "backends/win32/windows_api.h"
#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "backends/win32/com_ptr.h"
#include "backends/win32/counted_com_object.h"
#include "backends/win32/handed_files.h"
#include "backends/win32/picture_data_object.h"

namespace plakaru::platform::win32 {
namespace {

constexpr int kDragImageSide = 160;  // the picture under the pointer, scaled down to fit

// The source's part of the drag (IDropSource): a copy ends with the release of the left
// button, Esc or the right button cancels it, and the system's cursors show the effect.
class PictureDropSource final : public CountedComObject<IDropSource, IID_IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keys) override {
        if (escapePressed != FALSE || (keys & MK_RBUTTON) != 0) return DRAGDROP_S_CANCEL;
        if ((keys & MK_LBUTTON) == 0) return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    ~PictureDropSource() override = default;
};

// The frame scaled down to fit the drag image's side, as a 32-bit bitmap; null when it cannot be made.
HBITMAP DragImageBitmap(const FramePixels& frame, SIZE& size) {
    const double scale =
        std::min(1.0, static_cast<double>(kDragImageSide) / std::max(frame.width, frame.height));
    size.cx = std::max(1, static_cast<int>(frame.width * scale));
    size.cy = std::max(1, static_cast<int>(frame.height * scale));
    BITMAPINFO target{};
    target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    target.bmiHeader.biWidth = size.cx;
    target.bmiHeader.biHeight = size.cy;
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 32;
    target.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(screen, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    if (bitmap == nullptr || memory == nullptr) {
        if (bitmap != nullptr) ::DeleteObject(bitmap);
        if (memory != nullptr) ::DeleteDC(memory);
        return nullptr;
    }
    const std::string dib = PackedDib(frame);  // opaque, over white
    const auto* source = reinterpret_cast<const BITMAPINFO*>(dib.data());
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::SetStretchBltMode(memory, HALFTONE);
    ::StretchDIBits(memory, 0, 0, size.cx, size.cy, 0, 0, frame.width, frame.height,
                    dib.data() + sizeof(BITMAPINFOHEADER), source, DIB_RGB_COLORS, SRCCOPY);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    // GDI leaves the fourth byte of each pixel as it was: the image is opaque.
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (long i = 0; i < static_cast<long>(size.cx) * size.cy; ++i) pixels[i] |= 0xFF000000U;
    return bitmap;
}

// Gives the drag its image through the shell's drag image helper, which keeps it in the data
// object. Without the helper the drag shows the system's cursors only.
void ShowUnderPointer(IDataObject& data, const FramePixels& frame) {
    ComPtr<IDragSourceHelper> helper;
    if (FAILED(::CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDragSourceHelper,
                                  reinterpret_cast<void**>(helper.Receive()))) ||
        !helper)
        return;
    SHDRAGIMAGE image{};
    image.hbmpDragImage = DragImageBitmap(frame, image.sizeDragImage);
    if (image.hbmpDragImage == nullptr) return;
    image.ptOffset = POINT{image.sizeDragImage.cx / 2, image.sizeDragImage.cy / 2};
    image.crColorKey = CLR_NONE;  // no colour of the picture is see-through
    // The helper owns the bitmap once it took it.
    if (FAILED(helper->InitializeFromBitmap(&image, &data))) ::DeleteObject(image.hbmpDragImage);
}

}  // namespace

void DragPicture(const HandedPicture& picture) {
    const std::vector<HandedFormat> formats = HandedFormats(picture, HandedTo::Drag, HandedFilesFolder());
    if (formats.empty()) return;
    const ComPtr<IDataObject> data = MakePictureDataObject(formats);
    if (!data) return;
    ShowUnderPointer(*data.Get(), picture.frame);
    const auto source = ComPtr<IDropSource>::Adopt(new PictureDropSource);
    DWORD effect = DROPEFFECT_NONE;
    ::DoDragDrop(data.Get(), source.Get(), DROPEFFECT_COPY, &effect);
}

bool PastDragDistance(POINT from, POINT to) {
    return std::abs(to.x - from.x) > ::GetSystemMetrics(SM_CXDRAG) ||
           std::abs(to.y - from.y) > ::GetSystemMetrics(SM_CYDRAG);
}

void PictureDrag::Pressed(HWND window, POINT point) {
    Cancel(window);
    pressedAt_ = point;
    ::SetCapture(window);
}

bool PictureDrag::Moved(HWND window, POINT point,
                        const std::function<std::optional<HandedPicture>()>& picture) {
    if (!pressedAt_ || !PastDragDistance(*pressedAt_, point)) return false;
    pressedAt_.reset();
    std::optional<HandedPicture> dragged = picture();
    if (!dragged) {
        Cancel(window);
        return false;
    }
    Begin(window, std::move(*dragged));
    return true;
}

void PictureDrag::Begin(HWND window, HandedPicture picture) {
    pressedAt_.reset();
    waiting_ = std::move(picture);
    if (::GetCapture() != window) ::SetCapture(window);
    // From the window's own timer, dispatched by whichever loop runs, never from inside the
    // message that began it (a control's own handler may still be running).
    ::SetTimer(window, retryTimer_, USER_TIMER_MINIMUM, nullptr);
}

void PictureDrag::StartNow(HWND window) {
    ::KillTimer(window, retryTimer_);
    const HandedPicture picture = std::move(*waiting_);
    waiting_.reset();
    // DoDragDrop takes the mouse itself.
    if (::GetCapture() == window) ::ReleaseCapture();
    // The window, and this object with it, may go during the drag: nothing of them is touched after it.
    DragPicture(picture);
}

bool PictureDrag::Handle(HWND window, UINT message, WPARAM wParam) {
    switch (message) {
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            // The window handles the release and the loss as ever besides.
            Cancel(window);
            return false;
        case WM_TIMER:
            if (wParam != retryTimer_) return false;
            if (!waiting_ || ::GetKeyState(VK_LBUTTON) >= 0) {
                Cancel(window);  // the button was let go meanwhile
            } else if (!gate_ || gate_()) {
                StartNow(window);
            } else {
                ::SetTimer(window, retryTimer_, kRetryMs, nullptr);  // a wait runs: later
            }
            return true;
        default:
            return false;
    }
}

void PictureDrag::Cancel(HWND window) {
    const bool held = pressedAt_ || waiting_;
    pressedAt_.reset();
    waiting_.reset();
    ::KillTimer(window, retryTimer_);
    // Letting the mouse go sends WM_CAPTURECHANGED back here, which finds nothing left to cancel.
    if (held && ::GetCapture() == window) ::ReleaseCapture();
}

}  // namespace plakaru::platform::win32
