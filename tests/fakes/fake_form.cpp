#include "fakes/fake_form.h"

#include <gtest/gtest.h>

namespace plakaru::fakes {

using platform::ControlRef;

FakeWindow& FakeForm::Window(std::string_view window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) {
        ADD_FAILURE() << "no window " << window;
        static FakeWindow missing;  // test-only sink so a failed lookup does not crash the test
        // The sink is one static object shared by all failed lookups, so whatever a test writes to
        // it is still there at the next failure.
        return missing;
    }
    return it->second;
}

FakeControl& FakeForm::Control(std::string_view window, std::string_view control) {
    if (FakeControl* found = Find({window, control})) return *found;
    ADD_FAILURE() << "no control " << window << "/" << control;
    static FakeControl missing;
    return missing;
}

bool FakeForm::HasControl(std::string_view window, std::string_view control) const {
    return Find({window, control}) != nullptr;
}

// An event without a binding, or for an unknown window, is silently ignored. Visibility is not
// consulted, so a hidden control's handler runs too.
void FakeForm::Fire(std::string_view window, std::string_view control, platform::EventKind event) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    for (const auto& binding : it->second.events) {
        if (binding.control == control && binding.event == event) {
            // Run a copy: the handler may destroy its own window and with it this table.
            const platform::Handler handler = binding.handler;
            // Leaving right after the call is required: the handler may have destroyed the table
            // being iterated. It also means that only the first matching binding runs.
            handler();
            return;
        }
    }
}

void FakeForm::Choose(std::string_view window, std::string_view combo, int index, platform::EventKind by) {
    Control(window, combo).selectedIndex = index;
    Fire(window, combo, by);
}

void FakeForm::CreateWindow(const platform::WindowLayout& layout, const platform::EventTable& events) {
    FakeWindow window;
    window.visible = layout.visible;
    window.caption = Text(layout.caption);
    window.events = events;
    for (const auto& row : layout.controls) {
        FakeControl control;
        control.kind = row.kind;
        control.visible = row.visible;
        control.text = Text(row.text);
        control.timerPeriod = row.timerPeriod;
        for (auto item : row.items) control.items.emplace_back(item);
        if (!control.items.empty()) control.selectedIndex = 0;
        control.columnCount = static_cast<int>(row.columns.size());
        control.description = Text(row.accessibleDescription);
        window.controls.emplace(std::string(row.name), std::move(control));
    }
    const std::string name(layout.name);
    windows_[name] = std::move(window);
    createdWindows.push_back(name);
    log.push_back("CreateWindow " + name);
    Fire(name, "", platform::EventKind::Created);
}

void FakeForm::DestroyWindow(std::string_view window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    log.push_back("DestroyWindow " + std::string(window));
    // The bindings are moved out before the erase so that they outlive the window. Destroyed
    // handlers therefore run when WindowExists already answers false, and here every matching
    // binding is called, not just the first.
    platform::EventTable events = std::move(it->second.events);
    windows_.erase(it);
    for (const auto& binding : events) {
        if (binding.control.empty() && binding.event == platform::EventKind::Destroyed) binding.handler();
    }
}

bool FakeForm::WindowExists(std::string_view window) const {
    return windows_.contains(window);
}

FakeControl* FakeForm::Find(ControlRef ref) {
    // Reuses the const lookup; the cast removes only the constness added on this line.
    return const_cast<FakeControl*>(static_cast<const FakeForm*>(this)->Find(ref));
}

// Searches controls only. Methods that also accept a window, such as SetText, must handle the
// empty control name before coming here.
const FakeControl* FakeForm::Find(ControlRef ref) const {
    auto window = windows_.find(ref.window);
    if (window == windows_.end()) return nullptr;
    auto control = window->second.controls.find(ref.control);
    return control == window->second.controls.end() ? nullptr : &control->second;
}

// Builds lines such as "AddItem Main/List red". Without detail there is no trailing space, and a
// window's own line ends in the slash, as in "Show Main/".
void FakeForm::Log(std::string_view operation, ControlRef ref, std::string_view detail) {
    std::string entry =
        std::string(operation) + " " + std::string(ref.window) + "/" + std::string(ref.control);
    if (!detail.empty()) entry += " " + std::string(detail);
    log.push_back(std::move(entry));
}

void FakeForm::SetVisible(ControlRef ref, bool visible) {
    Log(visible ? "Show" : "Hide", ref);
    if (ref.control.empty()) {
        if (auto it = windows_.find(ref.window); it != windows_.end()) it->second.visible = visible;
    } else if (FakeControl* c = Find(ref)) {
        c->visible = visible;
    }
}

bool FakeForm::IsVisible(ControlRef ref) const {
    if (ref.control.empty()) {
        auto it = windows_.find(ref.window);
        return it != windows_.end() && it->second.visible;
    }
    // Reports the control's own flag; a hidden window does not make its controls count as hidden.
    const FakeControl* c = Find(ref);
    return c != nullptr && c->visible;
}

void FakeForm::SetText(ControlRef ref, const Text& text) {
    Log("SetText", ref, text.view());
    if (ref.control.empty()) {
        if (auto it = windows_.find(ref.window); it != windows_.end()) it->second.caption = text;
    } else if (FakeControl* c = Find(ref)) {
        c->text = text;
    }
}

Text FakeForm::GetText(ControlRef ref) const {
    if (ref.control.empty()) {
        auto it = windows_.find(ref.window);
        return it == windows_.end() ? Text() : it->second.caption;
    }
    const FakeControl* c = Find(ref);
    return c ? c->text : Text();
}

void FakeForm::SetFocus(ControlRef ref) {
    Log("SetFocus", ref);
    if (FakeControl* c = Find(ref)) c->focused = true;
}

// Only records the period. No clock runs, so a test produces a tick by calling Fire.
void FakeForm::SetTimerPeriod(ControlRef ref, int milliseconds) {
    Log("SetTimerPeriod", ref, std::to_string(milliseconds));
    if (FakeControl* c = Find(ref)) c->timerPeriod = milliseconds;
}

int FakeForm::TimerPeriod(ControlRef ref) const {
    const FakeControl* c = Find(ref);
    return c ? c->timerPeriod : 0;
}

void FakeForm::SetPicture(ControlRef ref, const Bytes& picture) {
    Log("SetPicture", ref, std::to_string(picture.size()) + " bytes");
    if (FakeControl* c = Find(ref)) {
        c->picture = picture;
        c->fileName = {};  // a new picture forgets the name, as the port says
    }
}

Bytes FakeForm::GetPicture(ControlRef ref) const {
    const FakeControl* c = Find(ref);
    return c ? c->picture : Bytes();
}

void FakeForm::AddItem(ControlRef ref, const Text& item) {
    Log("AddItem", ref, item.view());
    if (FakeControl* c = Find(ref)) c->items.push_back(item);
}

int FakeForm::ItemCount(ControlRef ref) const {
    const FakeControl* c = Find(ref);
    return c ? static_cast<int>(c->items.size()) : 0;
}

Text FakeForm::ItemText(ControlRef ref, int index) const {
    const FakeControl* c = Find(ref);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return {};
    return c->items[static_cast<std::size_t>(index)];
}

int FakeForm::SelectedIndex(ControlRef ref) const {
    const FakeControl* c = Find(ref);
    return c ? c->selectedIndex : -1;
}

void FakeForm::SelectItem(ControlRef ref, int index) {
    Log("SelectItem", ref, std::to_string(index));
    FakeControl* c = Find(ref);
    // -1 clears the selection. With three items, -1 to 2 are accepted; 3 is logged but leaves the
    // selection as it was.
    if (c != nullptr && index >= -1 && index < static_cast<int>(c->items.size())) c->selectedIndex = index;
}

int FakeForm::AddThumbnail(ControlRef ref, const Text& title) {
    Log("AddThumbnail", ref, title.view());
    FakeControl* c = Find(ref);
    if (c == nullptr) return -1;
    // Title and picture go into parallel lists. The returned index counts items, so it suits
    // SetThumbnail only while the control's items all came from this method.
    c->items.push_back(title);
    c->thumbnails.emplace_back();
    return static_cast<int>(c->items.size()) - 1;
}

void FakeForm::SetThumbnail(ControlRef ref, int index, const Bytes& picture, const Text& note) {
    Log("SetThumbnail", ref, std::to_string(index) + " " + picture.raw() + "|" + note.str());
    FakeControl* c = Find(ref);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->thumbnails.size())) return;
    FakeThumbnail& entry = c->thumbnails[static_cast<std::size_t>(index)];
    entry.picture = picture;
    entry.note = note;
}

// What assistive technology is told is kept as the control's state, not logged: tests read it
// from there, and the logs of the handlers' visible steps stay as they are.
void FakeForm::SetItemName(ControlRef ref, int index, const Text& name) {
    FakeControl* c = Find(ref);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->thumbnails.size())) return;
    c->thumbnails[static_cast<std::size_t>(index)].name = name;
}

void FakeForm::SetItemDescription(ControlRef ref, int index, const Text& description) {
    FakeControl* c = Find(ref);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->thumbnails.size())) return;
    c->thumbnails[static_cast<std::size_t>(index)].description = description;
}

void FakeForm::SetPictureFileName(ControlRef ref, int index, const Text& name) {
    FakeControl* c = Find(ref);
    if (c == nullptr) return;
    if (c->kind == platform::ControlKind::PictureBox) {
        c->fileName = name;
        return;
    }
    if (index < 0 || index >= static_cast<int>(c->thumbnails.size())) return;
    c->thumbnails[static_cast<std::size_t>(index)].fileName = name;
}

void FakeForm::SetDescription(ControlRef ref, const Text& description) {
    if (FakeControl* c = Find(ref)) c->description = description;
}

int FakeForm::AppendRow(ControlRef ref) {
    Log("AppendRow", ref);
    FakeControl* c = Find(ref);
    if (c == nullptr) return -1;
    // Each row gets its full set of empty cells here, which lets SetCell and GetCell check columns
    // against columnCount instead of the row's length.
    c->rows.emplace_back(static_cast<std::size_t>(c->columnCount));
    return static_cast<int>(c->rows.size()) - 1;
}

int FakeForm::RowCount(ControlRef ref) const {
    const FakeControl* c = Find(ref);
    return c ? static_cast<int>(c->rows.size()) : 0;
}

void FakeForm::SetCell(ControlRef ref, int row, int column, const Text& text) {
    Log("SetCell", ref, std::to_string(row) + "," + std::to_string(column) + " " + text.str());
    FakeControl* c = Find(ref);
    if (c == nullptr || row < 0 || row >= static_cast<int>(c->rows.size()) || column < 0 ||
        column >= c->columnCount) {
        return;
    }
    c->rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
}

Text FakeForm::GetCell(ControlRef ref, int row, int column) const {
    const FakeControl* c = Find(ref);
    if (c == nullptr || row < 0 || row >= static_cast<int>(c->rows.size()) || column < 0 ||
        column >= c->columnCount) {
        return {};
    }
    return c->rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

Text FakeForm::BrowserAddress(ControlRef ref) const {
    const FakeControl* c = Find(ref);
    return c ? c->address : Text();
}

void FakeForm::Navigate(ControlRef ref, const Text& address) {
    Log("Navigate", ref, address.view());
    // Stores the address without loading anything or raising an event.
    if (FakeControl* c = Find(ref)) c->address = address;
}

platform::NativeHandle FakeForm::BrowserHandle(ControlRef ref) const {
    const FakeControl* c = Find(ref);
    // The control's own address serves as a distinct non-zero handle, meaningful only while its
    // window exists.
    return c != nullptr && c->kind == platform::ControlKind::Browser
               ? reinterpret_cast<platform::NativeHandle>(c)
               : 0;
}

}  // namespace plakaru::fakes
