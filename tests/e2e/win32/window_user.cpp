#include "window_user.h"

// clang-format off
#include <commctrl.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <filesystem>
#include <fstream>
#include <thread>

namespace plakaru::testing {
namespace {

constexpr UINT kMessageTimeoutMs = 5000;
constexpr int kMessageBoxTextId = 0xFFFF;  // the static that holds a message box's text

struct ProcessWindows {
    DWORD process;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<ProcessWindows*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->process && IsWindowVisible(window)) search->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM context) {
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(child);
    return TRUE;
}

}  // namespace

std::wstring WindowsPath(const std::string& path) {
    std::wstring wide = Wide(path);
    if (wide.empty() || wide.front() != L'/') return wide;
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return L"Z:" + wide;
}

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string ClassOf(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    return Utf8(std::wstring_view(name, static_cast<std::size_t>(length > 0 ? length : 0)));
}

std::string TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, kMessageTimeoutMs, &copied))
        return {};
    text.resize(copied);
    return Utf8(text);
}

ProgramUser::ProgramUser(const std::wstring& program) {
    std::wstring folder = program.substr(0, program.find_last_of(L"\\/") + 1);
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        return;
    CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    processId_ = info.dwProcessId;
}

ProgramUser::~ProgramUser() {
    if (!process_) return;
    if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 99);
        WaitForSingleObject(process_.get(), 5000);
    }
}

std::vector<HWND> ProgramUser::TopWindows() const {
    ProcessWindows search{processId_, {}};
    EnumWindows(&CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ProgramUser::WaitForWindow(const std::function<bool(HWND)>& matches,
                                std::chrono::milliseconds patience) const {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : TopWindows()) {
                if (matches(window)) {
                    found = window;
                    return true;
                }
            }
            // A program that has ended shows nothing more.
            return WaitForSingleObject(process_.get(), 0) != WAIT_TIMEOUT;
        },
        patience);
    return found;
}

std::optional<MessageBoxSeen> ProgramUser::WaitForMessageBox(std::chrono::milliseconds patience,
                                                             HWND previous) const {
    const HWND box = WaitForWindow(
        [previous](HWND window) {
            return window != previous && ClassOf(window) == "#32770" && GetDlgItem(window, IDOK) != nullptr;
        },
        patience);
    if (box == nullptr) return std::nullopt;
    MessageBoxSeen seen{box, TextOf(box), {}};
    if (HWND text = GetDlgItem(box, kMessageBoxTextId)) seen.text = TextOf(text);
    return seen;
}

bool ProgramUser::Confirm(const MessageBoxSeen& box) {
    HWND ok = GetDlgItem(box.window, IDOK);
    return ok != nullptr && PostMessageW(ok, BM_CLICK, 0, 0);
}

std::optional<DWORD> ProgramUser::WaitForExit(std::chrono::milliseconds patience) const {
    if (WaitForSingleObject(process_.get(), static_cast<DWORD>(patience.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD status = 0;
    GetExitCodeProcess(process_.get(), &status);
    return status;
}

std::string ProgramUser::ListViewText(HWND list, int row, int column) const {
    constexpr std::size_t kChars = 512;
    const std::size_t bytes = sizeof(LVITEMW) + kChars * sizeof(wchar_t);
    void* remote = VirtualAllocEx(process_.get(), nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remote == nullptr) return {};
    auto* remoteText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + sizeof(LVITEMW));
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = remoteText;
    item.cchTextMax = kChars;
    std::wstring text(kChars, L'\0');
    DWORD_PTR copied = 0;
    if (WriteProcessMemory(process_.get(), remote, &item, sizeof item, nullptr) &&
        SendMessageTimeoutW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, kMessageTimeoutMs, &copied) &&
        ReadProcessMemory(process_.get(), remoteText, text.data(), kChars * sizeof(wchar_t), nullptr)) {
        text.resize(std::min<std::size_t>(copied, kChars));
    } else {
        text.clear();
    }
    VirtualFreeEx(process_.get(), remote, 0, MEM_RELEASE);
    return Utf8(text);
}

std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> found;
    EnumChildWindows(window, &CollectChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND ChildAt(HWND top, std::string_view className, POINT point) {
    for (HWND child : Descendants(top)) {
        if (ClassOf(child) != className) continue;
        RECT rect{};
        GetWindowRect(child, &rect);
        POINT corner{rect.left, rect.top};
        ScreenToClient(top, &corner);
        if (corner.x == point.x && corner.y == point.y) return child;
    }
    return nullptr;
}

std::vector<std::string> ComboItems(HWND combo) {
    std::vector<std::string> items;
    DWORD_PTR count = 0;
    SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &count);
    for (WPARAM i = 0; i < count; ++i) {
        DWORD_PTR length = 0;
        SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, i, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length);
        std::wstring text(length + 1, L'\0');
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                            kMessageTimeoutMs, &copied);
        text.resize(copied == static_cast<DWORD_PTR>(CB_ERR) ? 0 : copied);
        items.push_back(Utf8(text));
    }
    return items;
}

bool CaptureWindow(HWND window, const std::wstring& bmpPath) {
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as BMP files keep their rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool written = false;
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        const bool copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        SelectObject(memory, old);
        GdiFlush();
        if (copied) {
            const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3U;
            const DWORD imageBytes = stride * static_cast<DWORD>(height);
            BITMAPFILEHEADER file{};
            file.bfType = 0x4D42;  // "BM"
            file.bfOffBits = sizeof file + sizeof info.bmiHeader;
            file.bfSize = file.bfOffBits + imageBytes;
            std::ofstream out(std::filesystem::path(bmpPath), std::ios::binary);
            out.write(reinterpret_cast<const char*>(&file), sizeof file);
            out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
            out.write(static_cast<const char*>(bits), imageBytes);
            written = static_cast<bool>(out);
        }
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return written;
}

std::string SiteSettingsFile::Site() {
    wchar_t site[64] = {};
    const DWORD length =
        GetEnvironmentVariableW(L"PLAKARU_E2E_SITE", site, static_cast<DWORD>(std::size(site)));
    if (length == 0 || length >= std::size(site)) return {};
    return Utf8(std::wstring(site, length));
}

SiteSettingsFile::SiteSettingsFile() {
    const std::string site = Site();
    PWSTR roaming = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming);
    const std::wstring folder =
        SUCCEEDED(found) && roaming != nullptr ? std::wstring(roaming) : std::wstring();
    CoTaskMemFree(roaming);
    if (site.empty() || folder.empty()) return;
    const std::filesystem::path path = std::filesystem::path(folder) / L"Plakaru" / L"plakaru.ini";
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary);
    file << "site=" << site << "\r\ngenerator_home=http://" << site << "/\r\n";
    if (file.flush()) path_ = path.wstring();
}

SiteSettingsFile::~SiteSettingsFile() {
    if (!path_.empty()) DeleteFileW(path_.c_str());
}

}  // namespace plakaru::testing
