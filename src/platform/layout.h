#pragma once
// Window layouts as data: one table per window, one row per control, and the event table.
// The backend turns rows into real controls; nobody places controls in code.
//
// Design-time strings in a layout (captions, items, column titles, font faces) are UTF-8, the
// encoding of our sources: the backend converts them when it builds the controls, and every
// text read back from a control at run time is GBK.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace plakaru::platform {

enum class ControlKind {
    Label,
    EditBox,
    Button,
    GroupBox,
    PictureBox,
    ComboBox,
    ReportList,
    Browser,
    Timer,
    ThumbnailGrid,  // pictures side by side, each with its title under it
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Font {
    int pixelHeight = 12;
    int weight = 400;         // 400 normal, 700 bold
    std::string_view face{};  // empty: the default face for Chinese text
};

enum class Border { Default, None, Single, Sunken };
enum class Align { Left, Center };
enum class Cursor { Default, SizeVertical, PointingHand };

struct Column {
    std::string_view title;
    int width = 0;
};

struct ControlRow {
    std::string_view name;
    ControlKind kind = ControlKind::Label;
    std::string_view parent{};  // the group box that holds it; empty: the window's client area
    Rect geometry{};            // relative to the parent (client area or group box)
    std::string_view text{};    // caption or content at start
    std::optional<Rgb> textColor{};
    std::optional<Rgb> background{};
    std::optional<Font> font{};
    Border border = Border::Default;
    Align align = Align::Left;
    bool readOnly = false;
    bool multiLine = false;
    bool verticalScrollBar = false;
    bool wordWrap = false;
    Cursor cursor = Cursor::Default;
    bool visible = true;
    bool tabStop = false;
    std::string_view picture{};             // embedded resource shown at start (picture boxes)
    std::vector<std::string_view> items{};  // design-time items (combo box)
    std::vector<Column> columns{};          // report list columns
    int timerPeriod = 0;                    // timers: design-time period in ms
    bool pictureMenu = false;               // picture boxes: the copy / save-as menu
    Size thumbnail{};                       // thumbnail grids: the largest picture an entry shows
    // What assistive technology (a screen reader) calls the control, and what it says about it
    // at start. An empty name takes the default of AccessibleName (accessible_names.h).
    std::string_view accessibleName{};
    std::string_view accessibleDescription{};
    // Spoken whatever has the focus. A label: the window's status line (one a window), a status
    // bar to assistive technology, whose every new text a screen reader speaks. A picture box:
    // its every new description is spoken by its window's status line.
    bool announced = false;
    // Buttons: the letter (A-Z) that presses the button together with Alt, its access key. The
    // caption shows it as "(X)" (AccessKeyCaption, access_keys.h), unless the caption must stay
    // as it is: then the key works unseen, and the button's accessible description names it.
    char accessKey = 0;
    bool accessKeyShown = true;
    // Single-line edit boxes: the button that Enter in the box presses, as a dialog's default
    // button is pressed from the dialog's edit boxes.
    std::string_view enterPresses{};
};

enum class Frame { FixedWithCaption, None };

struct WindowLayout {
    std::string_view name;
    std::string_view caption;
    Rect outer;   // position and outer size, frame included
    Rect client;  // client area size (left/top unused)
    Frame frame = Frame::FixedWithCaption;
    bool visible = true;
    std::string_view icon{};  // embedded resource, empty: none
    std::vector<ControlRow> controls;
    bool closeOnEscape = false;  // Esc closes the window, as the user closing it does
    // What assistive technology calls a window that has no caption to be named by.
    std::string_view accessibleName{};
};

// PageLoaded: a browser's page has finished loading; a page that failed to load (an error
// status, a server that cannot be reached) raises none, on every platform.
// SelectionChanged: the user chose an item of a combo box with the mouse, or in a way the
// platform does not tell apart. SelectionChangedByKeyboard: the user changed the item with the
// keyboard, in the closed box or in its open list; where nothing is bound to it, the choice
// counts as SelectionChanged. SaveAsChosen: "另存为…" was chosen in a picture box's menu.
// AllTemplatesChosen: "所有模板…" was chosen there, or its shortcut pressed in the box's
// window; the menu offers it only when the event is bound. ItemActivated: a thumbnail grid's
// current entry was double-clicked or Enter pressed on it.
enum class EventKind {
    Created,
    Clicked,
    Tick,
    PageLoaded,
    SelectionChanged,
    SelectionChangedByKeyboard,
    SaveAsChosen,
    AllTemplatesChosen,
    ItemActivated,
    Destroyed,
};

// Where the row's control lies in its window's client area: a control in a group box is placed
// relative to the box.
inline Rect PlaceInWindow(const WindowLayout& layout, const ControlRow& row) {
    Rect place = row.geometry;
    for (std::string_view parent = row.parent; !parent.empty();) {
        const auto group = std::find_if(layout.controls.begin(), layout.controls.end(),
                                        [parent](const ControlRow& other) { return other.name == parent; });
        if (group == layout.controls.end()) break;
        place.left += group->geometry.left;
        place.top += group->geometry.top;
        parent = group->parent;
    }
    return place;
}

// A working control that lies wholly beyond the edges of its window's client area: shown, but
// never seen.
inline bool LiesBeyondWindow(const WindowLayout& layout, const ControlRow& row) {
    const Rect place = PlaceInWindow(layout, row);
    return place.left + place.width <= 0 || place.top + place.height <= 0 ||
           place.left >= layout.client.width || place.top >= layout.client.height;
}

// Whether Tab stops at the row's control. A control the user never sees is to the keyboard what
// a hidden control is: no stop (and no object a screen reader walks to), since the focus would
// vanish from the window on it. So the browser is none (Tab would lead into a page nobody sees,
// and the keyboard would be caught in it), nor any working control beyond the window's edges.
inline bool InTabWalk(const WindowLayout& layout, const ControlRow& row) {
    return row.tabStop && row.kind != ControlKind::Browser && !LiesBeyondWindow(layout, row);
}

using Handler = std::function<void()>;

struct EventBinding {
    std::string_view control;  // empty: the window itself
    EventKind event;
    Handler handler;
};

using EventTable = std::vector<EventBinding>;

// A copy of the handler bound to the control's event, empty when none is. A copy, because a
// handler may destroy its own window, and the table with it.
inline Handler BoundHandler(const EventTable& events, std::string_view control, EventKind event) {
    for (const auto& binding : events) {
        if (binding.control == control && binding.event == event) return binding.handler;
    }
    return {};
}

}  // namespace plakaru::platform
