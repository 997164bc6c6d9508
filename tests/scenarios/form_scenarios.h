#pragma once
// The form's contract on a platform's real windows, one table of scenarios for every platform:
// form_scenarios.cpp holds the tests, and each test program links them with its platform by
// defining MakeFormBackend. What only one platform has (colours, fonts, its picture box and
// browser) is tested beside its backend.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/form.h"
#include "text/text.h"

namespace plakaru::testing {

// What the scenarios ask of a platform: a new form, a way to let events run, eyes that read
// what the windows show, and the hands of a user. Texts are UTF-8; a line break the user types
// or a control shows is "\n".
class FormBackend {
public:
    virtual ~FormBackend() = default;

    // A new form whose browsers open `home`; the form made before is destroyed first.
    virtual platform::Form& NewForm(const std::string& home) = 0;
    // Two pages the browser opens and reports as loaded.
    virtual std::string HomePage() = 0;
    virtual std::string NextPage() = 0;
    // A page the browser fails to load: the server answers it with 404.
    virtual std::string MissingPage() = 0;
    // The loads the browser has ended, loaded or failed, counted from some moment before the
    // first call for it: the events of a load have run once the count has grown.
    virtual int LoadsEnded(platform::ControlRef browser) = 0;
    // Lets events run until `condition` holds; false when the deadline passes first.
    virtual bool RunUntil(const std::function<bool()>& condition) = 0;

    // What the control (or with no control, the window's caption) shows the user.
    virtual std::string Shown(platform::ControlRef ref) = 0;
    virtual std::string ShownCell(platform::ControlRef list, int row, int column) = 0;
    virtual std::string ShownItem(platform::ControlRef combo, int index) = 0;
    virtual int ShownRows(platform::ControlRef list) = 0;
    // The control and every window it lies in are shown on the screen.
    virtual bool OnScreen(platform::ControlRef ref) = 0;
    // Whether the picture box shows a picture; nothing where the test's boxes are stand-ins.
    virtual std::optional<bool> ShowsAPicture(platform::ControlRef box) = 0;
    // The native window or object of the control (with no control, of the window) is found.
    virtual bool NativeFound(platform::ControlRef ref) = 0;
    // Asks later whether the native window as it is now still exists; a platform may free a
    // destroyed window once events run.
    virtual std::function<bool()> AliveProbe(std::string_view window) = 0;
    // The bytes of the artwork the layouts name.
    virtual Bytes Artwork(std::string_view resource) = 0;

    virtual void Type(platform::ControlRef edit, std::string_view text) = 0;
    virtual void TypeInCell(platform::ControlRef list, int row, int column, std::string_view text) = 0;
    virtual void Click(platform::ControlRef button) = 0;
    // The user moves the combo box to its next item with the keyboard.
    virtual void ChooseNextItem(platform::ControlRef combo) = 0;
    // The combo box's selection changed by code, not by the user.
    virtual void SelectByCode(platform::ControlRef combo, int index) = 0;
    virtual void CloseWindow(std::string_view window) = 0;  // as its close box does
    // Destroys the control behind the form's back.
    virtual void DestroyControl(platform::ControlRef ref) = 0;
};

// The platform this test program tests.
std::unique_ptr<FormBackend> MakeFormBackend();

// A UTF-8 literal as GBK bytes (each platform's test support gives it).
Text Gbk(std::string_view utf8);

}  // namespace plakaru::testing
