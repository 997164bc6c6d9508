#pragma once
// The page driver on the hosted browser control: the DOM work of the shared driver script, run
// in the document the control shows by calling the document window's eval.

#include <string>
#include <string_view>
#include <variant>

#include "platform/page_driver.h"
#include "backends/win32/page_call.h"
#include "backends/win32/windows_api.h"

struct IDispatch;
struct IWebBrowser2;

namespace plakaru::platform::win32 {

// A script's answer: nothing, a number, a boolean or a string.
using ScriptAnswer = std::variant<std::monostate, double, bool, std::wstring>;

// Runs `script` through the eval of a document's window and gives its value back. A window
// without eval (a page with no script of its own, whose engine has not started) has its engine
// started first, once, by a script element added to its document. Nothing when the window still
// has no eval, the script throws, or its value is null, undefined or an object.
ScriptAnswer EvaluateInWindow(IDispatch& window, std::wstring_view script);

// One call of the driver script in the document `browser` shows now: nothing when there is no
// document or the script gave nothing back.
ScriptAnswer CallDriverScript(IWebBrowser2& browser, std::wstring_view script, const PageCall& call);

class Win32PageDriver final : public PageDriver {
public:
    Win32PageDriver();

    AttachResult Attach(NativeHandle browser) override;
    bool SetInputValue(const Text& locator, const Text& value) override;
    bool ClickImage(const Text& locator) override;
    Text GetImageSrc(const Text& locator) override;

private:
    // Runs one call of the driver script in the attached browser's document. The answer is
    // nothing when there is no such browser or document, or the script gave nothing back.
    [[nodiscard]] ScriptAnswer Call(const PageCall& call) const;

    std::wstring script_;
    HWND attached_ = nullptr;  // the host window, looked up again on every call
};

}  // namespace plakaru::platform::win32
