#pragma once
// An in-memory Form for handler tests: windows and controls built from the layout rows, every
// operation applied to plain data and written to a log, and user events fired by the test.
// Design-time texts keep their UTF-8 bytes (the fake does no character-set conversion).

#include <map>
#include <string>
#include <vector>

#include "platform/form.h"

namespace plakaru::fakes {

struct FakeThumbnail {
    Bytes picture;
    Text note;
    Text name;         // what assistive technology calls it
    Text description;  // what assistive technology says about it
    Text fileName;     // the name it leaves under as a file
};

struct FakeControl {
    platform::ControlKind kind = platform::ControlKind::Label;
    bool visible = true;
    Text text;
    int timerPeriod = 0;
    Bytes picture;
    std::vector<Text> items;  // combo items; a thumbnail grid's titles
    std::vector<FakeThumbnail> thumbnails;
    int selectedIndex = -1;
    std::vector<std::vector<Text>> rows;
    int columnCount = 0;
    Text address;
    bool focused = false;
    Text description;  // what assistive technology says about it
    Text fileName;     // a picture box's: the name its picture leaves under as a file
};

struct FakeWindow {
    bool visible = true;
    Text caption;
    std::map<std::string, FakeControl, std::less<>> controls;
    platform::EventTable events;
};

class FakeForm : public platform::Form {
public:
    // Operations in call order, e.g. "SetText MainWindow/标签15 <bytes>".
    std::vector<std::string> log;
    std::vector<std::string> createdWindows;  // names, in creation order (also after destruction)

    // Test access to a control's state; fails the test when it does not exist.
    FakeControl& Control(std::string_view window, std::string_view control);
    [[nodiscard]] bool HasControl(std::string_view window, std::string_view control) const;
    FakeWindow& Window(std::string_view window);
    // Fires an event as the user (or the platform) would; does nothing when no handler is bound.
    void Fire(std::string_view window, std::string_view control, platform::EventKind event);
    // Selects a combo item as the user would and fires the selection event: with the mouse
    // (SelectionChanged) or with the keyboard (SelectionChangedByKeyboard).
    void Choose(std::string_view window, std::string_view combo, int index,
                platform::EventKind by = platform::EventKind::SelectionChanged);

    void CreateWindow(const platform::WindowLayout& layout, const platform::EventTable& events) override;
    void DestroyWindow(std::string_view window) override;
    [[nodiscard]] bool WindowExists(std::string_view window) const override;
    void SetVisible(platform::ControlRef ref, bool visible) override;
    [[nodiscard]] bool IsVisible(platform::ControlRef ref) const override;
    void SetText(platform::ControlRef ref, const Text& text) override;
    [[nodiscard]] Text GetText(platform::ControlRef ref) const override;
    void SetFocus(platform::ControlRef ref) override;
    void SetTimerPeriod(platform::ControlRef ref, int milliseconds) override;
    [[nodiscard]] int TimerPeriod(platform::ControlRef ref) const override;
    void SetPicture(platform::ControlRef ref, const Bytes& picture) override;
    [[nodiscard]] Bytes GetPicture(platform::ControlRef ref) const override;
    void AddItem(platform::ControlRef ref, const Text& item) override;
    [[nodiscard]] int ItemCount(platform::ControlRef ref) const override;
    [[nodiscard]] Text ItemText(platform::ControlRef ref, int index) const override;
    [[nodiscard]] int SelectedIndex(platform::ControlRef ref) const override;
    void SelectItem(platform::ControlRef ref, int index) override;
    int AddThumbnail(platform::ControlRef ref, const Text& title) override;
    void SetThumbnail(platform::ControlRef ref, int index, const Bytes& picture, const Text& note) override;
    void SetItemName(platform::ControlRef ref, int index, const Text& name) override;
    void SetItemDescription(platform::ControlRef ref, int index, const Text& description) override;
    void SetPictureFileName(platform::ControlRef ref, int index, const Text& name) override;
    void SetDescription(platform::ControlRef ref, const Text& description) override;
    int AppendRow(platform::ControlRef ref) override;
    [[nodiscard]] int RowCount(platform::ControlRef ref) const override;
    void SetCell(platform::ControlRef ref, int row, int column, const Text& text) override;
    [[nodiscard]] Text GetCell(platform::ControlRef ref, int row, int column) const override;
    [[nodiscard]] Text BrowserAddress(platform::ControlRef ref) const override;
    void Navigate(platform::ControlRef ref, const Text& address) override;
    [[nodiscard]] platform::NativeHandle BrowserHandle(platform::ControlRef ref) const override;

private:
    FakeControl* Find(platform::ControlRef ref);
    [[nodiscard]] const FakeControl* Find(platform::ControlRef ref) const;
    void Log(std::string_view operation, platform::ControlRef ref, std::string_view detail = {});

    std::map<std::string, FakeWindow, std::less<>> windows_;
};

}  // namespace plakaru::fakes
