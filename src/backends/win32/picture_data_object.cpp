#include "backends/win32/picture_data_object.h"

// Windows' own headers after windows_api.h, which tames their macros.
// clang-format off
#include "backends/win32/windows_api.h"
#include <ole2.h>
#include <shlobj.h>
// clang-format on

#include <memory>

#include "backends/win32/counted_com_object.h"
#include "backends/win32/global_memory.h"

namespace plakaru::platform::win32 {
namespace {

constexpr DWORD kKeptMedia = TYMED_HGLOBAL | TYMED_ISTREAM;

// One format and the medium that holds it, owned by the data object.
struct Held {
    FORMATETC format{};
    STGMEDIUM medium{};
};

// True when the asked format is this held one: the same clipboard format, of the content, as a
// whole (lindex -1), on a medium the asker takes.
bool Matches(const FORMATETC& asked, const FORMATETC& held) {
    return asked.cfFormat == held.cfFormat && asked.dwAspect == DVASPECT_CONTENT && asked.lindex == -1 &&
           (asked.tymed & held.tymed) != 0;
}

// A medium of the reader's own with the held medium's data: a copy of global memory; the same
// stream with a reference of its own.
HRESULT GiveOut(const STGMEDIUM& held, STGMEDIUM& given) {
    given = STGMEDIUM{};
    if (held.tymed == TYMED_HGLOBAL) {
        OwnedGlobal copy = GlobalCopy(GlobalBytes(held.hGlobal));
        if (!copy) return STG_E_MEDIUMFULL;
        given.tymed = TYMED_HGLOBAL;
        given.hGlobal = copy.release();
        return S_OK;
    }
    if (held.tymed == TYMED_ISTREAM && held.pstm != nullptr) {
        given.tymed = TYMED_ISTREAM;
        given.pstm = held.pstm;
        given.pstm->AddRef();
        return S_OK;
    }
    return DV_E_TYMED;
}

class PictureDataObject final : public CountedComObject<IDataObject, IID_IDataObject> {
public:
    // Takes the medium over: the data object releases it.
    void Hold(const FORMATETC& format, const STGMEDIUM& medium) {
        for (Held& held : held_) {
            if (held.format.cfFormat == format.cfFormat) {
                ::ReleaseStgMedium(&held.medium);
                held = {Plain(format.cfFormat, medium.tymed), medium};
                return;
            }
        }
        held_.push_back({Plain(format.cfFormat, medium.tymed), medium});
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* asked, STGMEDIUM* medium) override {
        if (asked == nullptr || medium == nullptr) return E_INVALIDARG;
        for (const Held& held : held_) {
            if (Matches(*asked, held.format)) return GiveOut(held.medium, *medium);
        }
        return DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return DATA_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* asked) override {
        if (asked == nullptr) return E_INVALIDARG;
        for (const Held& held : held_) {
            if (Matches(*asked, held.format)) return S_OK;
        }
        return DV_E_FORMATETC;
    }
    // Every format is given as it is, for any target device.
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* canonical) override {
        if (canonical == nullptr) return E_INVALIDARG;
        canonical->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    // Keeps a format in global memory or a stream: taken over when `release` says the data
    // object owns it from now on, copied (global memory) or referenced (a stream) otherwise.
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
        if (format == nullptr || medium == nullptr) return E_INVALIDARG;
        if ((medium->tymed & kKeptMedia) == 0 || medium->tymed != format->tymed) return DV_E_TYMED;
        if (release != FALSE) {
            if (medium->pUnkForRelease != nullptr) return DV_E_TYMED;  // not ours to free
            Hold(*format, *medium);
            return S_OK;
        }
        STGMEDIUM copy{};
        const HRESULT copied = GiveOut(*medium, copy);
        if (FAILED(copied)) return copied;
        Hold(*format, copy);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        if (formats == nullptr) return E_INVALIDARG;
        *formats = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> offered;
        for (const Held& held : held_) offered.push_back(held.format);
        return ::SHCreateStdEnumFmtEtc(static_cast<UINT>(offered.size()), offered.data(), formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    ~PictureDataObject() override {
        for (Held& held : held_) ::ReleaseStgMedium(&held.medium);
    }

    static FORMATETC Plain(CLIPFORMAT format, DWORD medium) {
        return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, medium};
    }

    std::vector<Held> held_;
};

}  // namespace

ComPtr<IDataObject> MakePictureDataObject(const std::vector<HandedFormat>& formats) {
    auto dataObject = ComPtr<IDataObject>::Adopt(new PictureDataObject);
    auto* picture = static_cast<PictureDataObject*>(dataObject.Get());
    for (const HandedFormat& format : formats) {
        OwnedGlobal block = GlobalCopy(format.block);
        if (!block) return {};
        STGMEDIUM medium{};
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = block.release();
        picture->Hold(
            FORMATETC{static_cast<CLIPFORMAT>(format.format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
            medium);
    }
    return dataObject;
}

}  // namespace plakaru::platform::win32
