#pragma once
// The windows and controls of the layouts as Qt widgets, addressed by layout name.

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/qt/browser_registry.h"
#include "backends/qt/gbk_display.h"
#include "backends/qt/web_engine.h"
#include "platform/form.h"

namespace plakaru::platform::qt {

// When a browser control's engine starts. Making the first browser starts the whole browser
// engine, far slower than showing a plain window.
enum class BrowserStart {
    WithItsWindow,  // the browser is made, and opens its first page, with its window
    // The window gets a placeholder with the browser's place; the browser is made, and opens
    // its first page, at the first event pass after a window of the form has been painted on
    // screen, or at once when the control is addressed before that.
    AfterFirstPaint,
};

class QtForm : public Form {
public:
    // Browsers open `generatorHome` (GBK) at creation and hand out handles through `browsers`.
    // They are made by the engine of `engine`, asked for when the first browser is made.
    QtForm(BrowserRegistry& browsers, Text generatorHome, WebEngineSource& engine);
    // With an engine of its own, linked in (plakaru_backend_qt_web).
    QtForm(BrowserRegistry& browsers, Text generatorHome);
    ~QtForm() override;
    QtForm(const QtForm&) = delete;
    QtForm& operator=(const QtForm&) = delete;

    // When a browser's renderer process has died and its page has been opened again, the
    // control named `label` in the browser's window shows `notice` once that page has loaded.
    void SetBrowserReopenedNotice(std::string label, Text notice);

    // Browsers of the windows created from then on start as `start` says (default: with their
    // window).
    void SetBrowserStart(BrowserStart start) { browserStart_ = start; }

    // Picture boxes and thumbnail grids of the windows created from then on start a drag only
    // when `gate` says so (picture_drag.h).
    void SetDragGate(std::function<bool()> gate) { dragGate_ = std::move(gate); }

    // `shown` runs with a window's layout name at the event pass after the window, made
    // visible by SetVisible, was first painted on screen.
    void SetWindowShownNotice(std::function<void(const std::string& window)> shown) {
        windowShown_ = std::move(shown);
    }

    // The top-level widget of a window, null when it does not exist (tests and the page driver).
    [[nodiscard]] QWidget* WindowWidget(std::string_view window) const;

    void CreateWindow(const WindowLayout& layout, const EventTable& events) override;
    void DestroyWindow(std::string_view window) override;
    [[nodiscard]] bool WindowExists(std::string_view window) const override;
    void SetVisible(ControlRef ref, bool visible) override;
    [[nodiscard]] bool IsVisible(ControlRef ref) const override;
    void SetText(ControlRef ref, const Text& text) override;
    [[nodiscard]] Text GetText(ControlRef ref) const override;
    void SetFocus(ControlRef ref) override;
    void SetTimerPeriod(ControlRef ref, int milliseconds) override;
    [[nodiscard]] int TimerPeriod(ControlRef ref) const override;
    void SetPicture(ControlRef ref, const Bytes& picture) override;
    [[nodiscard]] Bytes GetPicture(ControlRef ref) const override;
    void AddItem(ControlRef ref, const Text& item) override;
    [[nodiscard]] int ItemCount(ControlRef ref) const override;
    [[nodiscard]] Text ItemText(ControlRef ref, int index) const override;
    [[nodiscard]] int SelectedIndex(ControlRef ref) const override;
    void SelectItem(ControlRef ref, int index) override;
    int AddThumbnail(ControlRef ref, const Text& title) override;
    void SetThumbnail(ControlRef ref, int index, const Bytes& picture, const Text& note) override;
    void SetItemName(ControlRef ref, int index, const Text& name) override;
    void SetItemDescription(ControlRef ref, int index, const Text& description) override;
    void SetPictureFileName(ControlRef ref, int index, const Text& name) override;
    void SetDescription(ControlRef ref, const Text& description) override;
    int AppendRow(ControlRef ref) override;
    [[nodiscard]] int RowCount(ControlRef ref) const override;
    void SetCell(ControlRef ref, int row, int column, const Text& text) override;
    [[nodiscard]] Text GetCell(ControlRef ref, int row, int column) const override;
    [[nodiscard]] Text BrowserAddress(ControlRef ref) const override;
    void Navigate(ControlRef ref, const Text& address) override;
    [[nodiscard]] NativeHandle BrowserHandle(ControlRef ref) const override;

private:
    struct Control {
        ControlKind kind;
        QPointer<QObject> object;  // the widget, or the QTimer of a timer
        NativeHandle browserHandle = 0;
        BrowserControl* browser = nullptr;  // a browser's, valid while `object` lives
        bool visible = true;                // timers have no widget to keep it
        bool browserWaiting = false;        // a browser's placeholder: the browser is not made yet
        bool announced = false;             // a change of its text is announced
        bool nameFromCaption = false;       // its accessible name is its caption read as one line
    };
    struct Window {
        std::string name;
        QPointer<QWidget> widget;
        std::map<std::string, Control, std::less<>> controls;
        EventTable events;
    };

    // A control found by name lately, with the window that holds it.
    struct Found {
        std::string window;
        std::string control;
        const Window* owner = nullptr;
        const Control* found = nullptr;
    };

    QtForm(BrowserRegistry& browsers, Text generatorHome, std::unique_ptr<WebEngineSource> ownEngine);

    [[nodiscard]] const Window* FindWindow(std::string_view window) const;
    [[nodiscard]] const Control* FindControl(ControlRef ref) const;
    // The control's widget (or timer) when it exists and is of the given kind.
    template <typename T>
    [[nodiscard]] T* Find(ControlRef ref, ControlKind kind) const;
    [[nodiscard]] BrowserControl* FindBrowser(ControlRef ref) const;

    void BuildControls(Window& window, const WindowLayout& layout);
    // Makes the browser of a placeholder, or takes the one just built, and opens the generator
    // home in it.
    void StartBrowser(const Window& window, const std::string& name, Control& control);
    // Starts every browser still waiting for its engine.
    void StartWaitingBrowsers();
    // Once `window` has been painted for the first time, the waiting browsers start from the
    // next event pass.
    void StartBrowsersAfterFirstPaint(QWidget* window);
    // Once `window` has been painted for the first time, the window-shown notice runs from the
    // next event pass.
    void NoticeShownAfterFirstPaint(QWidget* window, const std::string& name);
    // Gives the control its accessible name and description from its layout row.
    static void NameControl(Control& control, const WindowLayout& layout, std::size_t index);
    void ConnectEvents(const Window& window, const std::string& control, ControlKind kind, QObject* object);
    // Enter in the single-line edit box `edit` presses `button` of the same window.
    void PressOnEnter(const Window& window, QObject* edit, std::string button);
    // A combo box's item changed with the keyboard: its keyboard handler runs (its selection
    // handler where none is bound), and the new item is read out.
    void ChosenByKeyboard(const std::string& window, const std::string& control, QPointer<QComboBox> combo);
    void ConnectBrowser(const Window& window, const std::string& control, BrowserControl& browser);
    // Runs the handler bound to the event, if the window still exists and binds one.
    void Fire(std::string_view window, std::string_view control, EventKind event);

    BrowserRegistry& browsers_;
    std::unique_ptr<WebEngineSource> ownEngine_;
    WebEngineSource& engine_;
    BrowserStart browserStart_ = BrowserStart::WithItsWindow;
    bool browsersWaiting_ = false;  // a placeholder may be waiting for its browser
    bool waitingForPaint_ = false;  // a window painted first will start them
    Text generatorHome_;
    std::function<bool()> dragGate_;
    std::function<void(const std::string&)> windowShown_;
    std::string reopenedLabel_;
    Text reopenedNotice_;
    QObject signalContext_;  // receiver of every connection: none outlives the form
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
    std::vector<QPointer<QWidget>> retired_;  // destroyed windows awaiting deletion
    LastShown lastShown_;                     // a list cell read back into the combo box is converted once
    // Handlers address a few controls many times in a row (a catalogue load: the list and the
    // combo box for every line), so the last ones found skip the search by name. Emptied
    // whenever a window goes; a hit still answers absent once the widget itself is gone.
    mutable std::array<Found, 4> recent_;
    mutable std::size_t nextRecent_ = 0;
};

}  // namespace plakaru::platform::qt
