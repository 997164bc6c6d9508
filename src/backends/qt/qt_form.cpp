#include "backends/qt/qt_form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <vector>

#include "backends/qt/control_factory.h"
#include "backends/qt/control_text.h"
#include "backends/qt/edit_box_accessible.h"
#include "backends/qt/gbk_display.h"
#include "backends/qt/picture_box.h"
#include "backends/qt/picture_decoding.h"
#include "backends/qt/report_row.h"
#include "backends/qt/spoken_status.h"
#include "backends/qt/thumbnail_grid.h"
#include "platform/accessible_names.h"
#include "platform/gbk_codec.h"

// Registers the embedded artwork; a static library's resources are linked in only when named.
static void InitArtwork() {
    Q_INIT_RESOURCE(resources);
}

namespace plakaru::platform::qt {

namespace {

// Turns a window's close request (the user, the window manager) into a call of the form.
class CloseFilter : public QObject {
public:
    CloseFilter(QObject* parent, std::function<void()> onClose)
        : QObject(parent), onClose_(std::move(onClose)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
        event->ignore();
        onClose_();
        return true;
    }

private:
    std::function<void()> onClose_;
};

// Runs `onPaint` once, at the first paint of the window it watches, then leaves.
class FirstPaintFilter : public QObject {
public:
    FirstPaintFilter(QObject* parent, std::function<void()> onPaint)
        : QObject(parent), onPaint_(std::move(onPaint)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && onPaint_) {
            std::function<void()> onPaint = std::move(onPaint_);
            onPaint_ = nullptr;
            watched->removeEventFilter(this);
            deleteLater();
            onPaint();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onPaint_;
};

Qt::WindowFlags FrameFlags(Frame frame) {
    if (frame == Frame::None) return Qt::Window | Qt::FramelessWindowHint;
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

// An icon of embedded artwork, read by the decoder its bytes name. An icon made from the file
// name would first have every installed image plugin (and its codec library) loaded to look
// at the file.
QIcon ArtworkIcon(std::string_view name) {
    const QImage image = FirstFrame(ResourceBytes(name));
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QString Name(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The roles Qt would not give: a layout's window, a plain widget, is a window (a frame a screen
// reader announces by its caption), a picture box a picture, whatever format it shows, and a
// status line a status bar that speaks (spoken_status.h). And every edit box answers with our
// own text interface (edit_box_accessible.h).
// Qt asks for every object with an accessible interface, the browser engine's own among them,
// so the object is known by its class name (and the marks we set) before it is looked at.
constexpr char kWindowRole[] = "plakaruWindow";
// Marks a working control beyond its window's edges: the window's accessible object leaves it
// out of its children, as it would a hidden control, so a screen reader never walks to it.
constexpr char kBeyondWindow[] = "plakaruBeyondWindow";

class LayoutWindow : public QAccessibleWidget {
public:
    explicit LayoutWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return static_cast<int>(Seen().size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<QAccessibleInterface*> seen = Seen();
        return index >= 0 && index < static_cast<int>(seen.size()) ? seen[static_cast<std::size_t>(index)]
                                                                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QAccessibleInterface*> seen = Seen();
        const auto found = std::find(seen.begin(), seen.end(), child);
        return found == seen.end() ? -1 : static_cast<int>(found - seen.begin());
    }

private:
    std::vector<QAccessibleInterface*> Seen() const {
        std::vector<QAccessibleInterface*> seen;
        for (int index = 0; index < QAccessibleWidget::childCount(); ++index) {
            QAccessibleInterface* child = QAccessibleWidget::child(index);
            if (child != nullptr &&
                (child->object() == nullptr || !child->object()->property(kBeyondWindow).toBool()))
                seen.push_back(child);
        }
        return seen;
    }
};

QAccessibleInterface* LayoutRoles(const QString& className, QObject* object) {
    if (QAccessibleInterface* edit = EditBoxAccessible(className, object)) return edit;
    const bool plainWidget = className == QLatin1String("QWidget");
    const bool label = className == QLatin1String("QLabel");
    if ((!plainWidget && !label) || object == nullptr || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (plainWidget && widget->isWindow() && widget->property(kWindowRole).toBool())
        return new LayoutWindow(widget);
    if (label && widget->property(PictureBox::kAccessibleMark).toBool())
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    return SpokenStatus::Accessible(widget);
}

// Notes whether the last input that reached a combo box, or its open list, came from the
// keyboard or from the mouse: Qt reports a choice the same way for both.
class InputKindWatch : public QObject {
public:
    explicit InputKindWatch(QComboBox* combo) : QObject(combo) {
        for (QObject* watched : {static_cast<QObject*>(combo), static_cast<QObject*>(combo->view()),
                                 static_cast<QObject*>(combo->view()->viewport())})
            watched->installEventFilter(this);
    }
    [[nodiscard]] bool LastWasKeyboard() const { return keyboard_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
                keyboard_ = true;
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::Wheel:
                keyboard_ = false;
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool keyboard_ = false;
};

// Tells assistive technology that a property of the widget changed.
void Announce(QWidget* widget, QAccessible::Event change) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(widget, change);
    QAccessible::updateAccessibility(&event);
}

// A caption as one line, for a control whose accessible name is its caption.
QString CaptionName(const QString& caption) {
    const QByteArray utf8 = caption.toUtf8();
    return QString::fromStdString(CaptionAsOneLine(std::string_view(utf8.constData(), utf8.size())));
}

}  // namespace

QtForm::QtForm(BrowserRegistry& browsers, Text generatorHome, std::unique_ptr<WebEngineSource> ownEngine)
    : QtForm(browsers, std::move(generatorHome), *ownEngine) {
    ownEngine_ = std::move(ownEngine);
}

QtForm::QtForm(BrowserRegistry& browsers, Text generatorHome, WebEngineSource& engine)
    : browsers_(browsers), engine_(engine), generatorHome_(std::move(generatorHome)) {
    InitArtwork();
    QAccessible::installFactory(&LayoutRoles);
}

QtForm::~QtForm() {
    QAccessible::removeFactory(&LayoutRoles);
    std::vector<QPointer<QWidget>> widgets = std::move(retired_);
    for (auto& [name, window] : windows_) widgets.push_back(window->widget);
    recent_ = {};
    windows_.clear();  // no handler runs from here on
    for (auto& widget : widgets) delete widget.data();
}

void QtForm::SetBrowserReopenedNotice(std::string label, Text notice) {
    reopenedLabel_ = std::move(label);
    reopenedNotice_ = std::move(notice);
}

QWidget* QtForm::WindowWidget(std::string_view window) const {
    const Window* found = FindWindow(window);
    return found ? found->widget.data() : nullptr;
}

const QtForm::Window* QtForm::FindWindow(std::string_view window) const {
    auto it = windows_.find(window);
    return it == windows_.end() || !it->second->widget ? nullptr : it->second.get();
}

const QtForm::Control* QtForm::FindControl(ControlRef ref) const {
    for (const Found& recent : recent_) {
        if (recent.found != nullptr && recent.control == ref.control && recent.window == ref.window) {
            return recent.owner->widget && recent.found->object ? recent.found : nullptr;
        }
    }
    const Window* window = FindWindow(ref.window);
    if (window == nullptr) return nullptr;
    auto it = window->controls.find(ref.control);
    if (it == window->controls.end() || !it->second.object) return nullptr;
    // A browser addressed before its engine started is started now, so it answers as itself.
    if (it->second.browserWaiting)
        const_cast<QtForm*>(this)->StartBrowser(*window, it->first, const_cast<Control&>(it->second));
    Found& slot = recent_[nextRecent_];
    nextRecent_ = (nextRecent_ + 1) % recent_.size();
    slot.window.assign(ref.window);
    slot.control.assign(ref.control);
    slot.owner = window;
    slot.found = &it->second;
    return &it->second;
}

template <typename T>
T* QtForm::Find(ControlRef ref, ControlKind kind) const {
    const Control* control = FindControl(ref);
    return control != nullptr && control->kind == kind ? dynamic_cast<T*>(control->object.data()) : nullptr;
}

BrowserControl* QtForm::FindBrowser(ControlRef ref) const {
    const Control* control = FindControl(ref);
    return control != nullptr && control->kind == ControlKind::Browser ? control->browser : nullptr;
}

void QtForm::CreateWindow(const WindowLayout& layout, const EventTable& events) {
    const std::string name(layout.name);
    if (windows_.contains(name)) return;  // each window exists at most once
    auto window = std::make_unique<Window>();
    window->name = name;
    window->events = events;
    auto* top = new QWidget(nullptr, FrameFlags(layout.frame));
    window->widget = top;
    top->setObjectName(Name(layout.name));
    top->setProperty(kWindowRole, true);
    top->setFixedSize(layout.client.width, layout.client.height);
    top->move(layout.outer.left, layout.outer.top);
    top->setFont(LayoutFont(std::nullopt));
    SetWindowCaption(top, Text(Utf8ToGbk(layout.caption)));
    if (!layout.accessibleName.empty()) top->setAccessibleName(Name(layout.accessibleName));
    if (!layout.icon.empty()) top->setWindowIcon(ArtworkIcon(layout.icon));
    top->installEventFilter(new CloseFilter(top, [this, name] { DestroyWindow(name); }));
    if (layout.closeOnEscape) {
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), top);
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, &signalContext_,
                         [this, name] { DestroyWindow(name); });
    }
    BuildControls(*window, layout);
    windows_[name] = std::move(window);
    if (layout.visible) {
        if (browsersWaiting_) StartBrowsersAfterFirstPaint(top);
        top->show();
    }
    Fire(name, {}, EventKind::Created);
}

void QtForm::BuildControls(Window& window, const WindowLayout& layout) {
    for (std::size_t index = 0; index < layout.controls.size(); ++index) {
        // Built as its tab stop is kept: no stop where the user would never see the focus.
        ControlRow row = layout.controls[index];
        row.tabStop = InTabWalk(layout, row);
        QWidget* parent = window.widget;
        if (auto it = window.controls.find(row.parent); !row.parent.empty() && it != window.controls.end()) {
            if (auto* group = qobject_cast<QWidget*>(it->second.object.data())) parent = group;
        }
        const bool browser = row.kind == ControlKind::Browser;
        const bool waiting = browser && browserStart_ == BrowserStart::AfterFirstPaint;
        MadeBrowser made;
        if (browser && !waiting) {
            made = engine_.Engine().MakeBrowser(parent);
            ApplyBrowserRow(made.widget, row);
        }
        QObject* object = made.widget ? made.widget
                          : waiting   ? BuildBrowserSlot(row, parent)
                                      : BuildControl(row, parent, window.widget);
        if (LiesBeyondWindow(layout, row) && object->isWidgetType()) object->setProperty(kBeyondWindow, true);
        Control control{row.kind, object};
        control.visible = row.visible;
        control.browserWaiting = waiting;
        control.browser = made.control;
        NameControl(control, layout, index);
        const std::string controlName(row.name);
        auto [it, added] = window.controls.emplace(controlName, control);
        if (!browser) ConnectEvents(window, controlName, row.kind, object);
        if (browser && !waiting) StartBrowser(window, controlName, it->second);
        if (!row.enterPresses.empty()) PressOnEnter(window, object, std::string(row.enterPresses));
        browsersWaiting_ = browsersWaiting_ || waiting;
    }
}

void QtForm::StartBrowser(const Window& window, const std::string& name, Control& control) {
    if (control.browserWaiting) {
        control.browserWaiting = false;
        auto* slot = qobject_cast<QWidget*>(control.object.data());
        if (slot == nullptr) return;
        const MadeBrowser made = engine_.Engine().MakeBrowser(slot);
        FillBrowserSlot(slot, made.widget);
        control.object = made.widget;
        control.browser = made.control;
    }
    auto* widget = qobject_cast<QWidget*>(control.object.data());
    if (widget == nullptr || control.browser == nullptr) return;
    control.browserHandle = browsers_.Register(widget);
    ConnectBrowser(window, name, *control.browser);
    control.browser->Open(QUrl(ToDisplay(generatorHome_.view())));
}

void QtForm::StartWaitingBrowsers() {
    if (!browsersWaiting_) return;
    browsersWaiting_ = false;
    recent_ = {};
    for (auto& [windowName, window] : windows_) {
        if (!window->widget) continue;
        for (auto& [name, control] : window->controls) {
            if (control.browserWaiting) StartBrowser(*window, name, control);
        }
    }
}

void QtForm::StartBrowsersAfterFirstPaint(QWidget* window) {
    if (waitingForPaint_) return;
    waitingForPaint_ = true;
    auto* filter = new FirstPaintFilter(window, [this] {
        // After the pass that paints the window, so that it reaches the screen first.
        QTimer::singleShot(0, &signalContext_, [this] { StartWaitingBrowsers(); });
    });
    // Also when the window goes before it was painted: the next window shown waits instead.
    QObject::connect(filter, &QObject::destroyed, &signalContext_, [this] { waitingForPaint_ = false; });
    window->installEventFilter(filter);
}

void QtForm::NoticeShownAfterFirstPaint(QWidget* window, const std::string& name) {
    window->installEventFilter(new FirstPaintFilter(window, [this, name] {
        QTimer::singleShot(0, &signalContext_, [this, name] {
            if (windowShown_) windowShown_(name);
        });
    }));
}

void QtForm::PressOnEnter(const Window& window, QObject* edit, std::string button) {
    auto* line = qobject_cast<QLineEdit*>(edit);
    if (line == nullptr) return;
    // As a dialog presses its default button: the button's own click, which a hidden or
    // disabled button ignores.
    QObject::connect(line, &QLineEdit::returnPressed, &signalContext_,
                     [this, window = window.name, button = std::move(button)] {
                         if (auto* pressed = Find<QPushButton>({window, button}, ControlKind::Button))
                             if (pressed->isVisible()) pressed->click();
                     });
}

void QtForm::NameControl(Control& control, const WindowLayout& layout, std::size_t index) {
    const ControlRow& row = layout.controls[index];
    auto* widget = qobject_cast<QWidget*>(control.object.data());
    if (widget == nullptr) return;
    control.announced = row.announced;
    if (const std::string description = AccessibleDescription(row); !description.empty())
        widget->setAccessibleDescription(QString::fromStdString(description));
    const std::string name = AccessibleName(layout, index);
    if (!row.accessibleName.empty() || row.kind == ControlKind::EditBox) {
        widget->setAccessibleName(QString::fromStdString(name));
        return;
    }
    // Labels, buttons and group boxes are named by their caption, which Qt follows as it
    // changes; only a caption of several lines needs reading as one line.
    // A caption that shows its access key, "(X)", is named without it: the key is the
    // button's key binding.
    const bool keyInCaption = row.kind == ControlKind::Button && row.accessKey != 0 && row.accessKeyShown;
    if ((row.kind == ControlKind::Button || row.kind == ControlKind::GroupBox) &&
        (name != row.text || keyInCaption)) {
        control.nameFromCaption = true;
        widget->setAccessibleName(QString::fromStdString(name));
    }
}

void QtForm::ConnectEvents(const Window& owner, const std::string& control, ControlKind kind,
                           QObject* object) {
    const std::string& window = owner.name;
    auto fire = [this, window, control](EventKind event) {
        return [=, this] { Fire(window, control, event); };
    };
    switch (kind) {
        case ControlKind::Button:
            QObject::connect(static_cast<QPushButton*>(object), &QPushButton::clicked, &signalContext_,
                             fire(EventKind::Clicked));
            break;
        case ControlKind::Timer:
            QObject::connect(static_cast<QTimer*>(object), &QTimer::timeout, &signalContext_,
                             fire(EventKind::Tick));
            break;
        case ControlKind::PictureBox: {  // "另存为…" of its menu, where it has one
            auto* box = static_cast<PictureBox*>(object);
            box->SetDragGate(dragGate_);
            box->OnSaveAs(fire(EventKind::SaveAsChosen));
            if (BoundHandler(owner.events, control, EventKind::AllTemplatesChosen))
                box->OfferAllTemplates(fire(EventKind::AllTemplatesChosen));
            break;
        }
        case ControlKind::ThumbnailGrid:  // double-click, or Enter on the current entry
            static_cast<ThumbnailGrid*>(object)->SetDragGate(dragGate_);
            QObject::connect(static_cast<ThumbnailGrid*>(object), &QListWidget::itemActivated,
                             &signalContext_, fire(EventKind::ItemActivated));
            break;
        case ControlKind::ComboBox: {  // `activated` comes only from the user, never from code
            auto* combo = static_cast<QComboBox*>(object);
            auto* input = new InputKindWatch(combo);
            QObject::connect(combo, &QComboBox::activated, &signalContext_,
                             [this, window, control, combo = QPointer<QComboBox>(combo), input] {
                                 if (!combo || !input->LastWasKeyboard()) {
                                     Fire(window, control, EventKind::SelectionChanged);
                                     return;
                                 }
                                 ChosenByKeyboard(window, control, combo);
                             });
            break;
        }
        default:
            break;
    }
}

void QtForm::ChosenByKeyboard(const std::string& window, const std::string& control,
                              QPointer<QComboBox> combo) {
    const Window* found = FindWindow(window);
    if (found == nullptr) return;
    const bool bound =
        static_cast<bool>(BoundHandler(found->events, control, EventKind::SelectionChangedByKeyboard));
    Fire(window, control, bound ? EventKind::SelectionChangedByKeyboard : EventKind::SelectionChanged);
    // The box keeps the focus: its new item is read out as the box's value (and, on AT-SPI,
    // its name, which is the item's text).
    if (!combo || !combo->hasFocus() || !QAccessible::isActive()) return;
    QAccessibleValueChangeEvent value(combo, combo->currentText());
    QAccessible::updateAccessibility(&value);
    Announce(combo, QAccessible::NameChanged);
}

void QtForm::ConnectBrowser(const Window& owner, const std::string& control, BrowserControl& browser) {
    const std::string& window = owner.name;
    // A page that failed to load (an error status, a server that cannot be reached) is no
    // loaded page: it raises no page-loaded event. After the page-loaded handler, which sets
    // its own status: a page opened again after its renderer died says so last. The browser
    // sends only while it lives.
    browser.OnLoadFinished(&signalContext_, [this, window, control, browser = &browser](bool ok) {
        if (!ok) return;
        Fire(window, control, EventKind::PageLoaded);
        if (browser->TakeReopenedNotice() && !reopenedLabel_.empty())
            SetText({window, reopenedLabel_}, reopenedNotice_);
    });
}

void QtForm::Fire(std::string_view window, std::string_view control, EventKind event) {
    const Window* found = FindWindow(window);
    if (found == nullptr) return;
    // Only the created events run before the waiting browsers have started: whatever a handler
    // does after them (a catalogue load, say) comes after the browsers opened their first page.
    if (event != EventKind::Created) StartWaitingBrowsers();
    if (const Handler handler = BoundHandler(found->events, control, event)) handler();
}

void QtForm::DestroyWindow(std::string_view name) {
    auto it = windows_.find(name);
    if (it == windows_.end()) return;
    std::unique_ptr<Window> window = std::move(it->second);
    windows_.erase(it);
    recent_ = {};
    for (auto& [controlName, control] : window->controls) {
        if (auto* timer = qobject_cast<QTimer*>(control.object.data())) timer->stop();
    }
    if (window->widget) {
        window->widget->hide();
        // Deleted once control is back in the event loop: the caller may be one of its handlers.
        window->widget->deleteLater();
        retired_.push_back(window->widget);
    }
    for (const auto& binding : window->events) {
        if (binding.control.empty() && binding.event == EventKind::Destroyed) {
            const Handler handler = binding.handler;
            window.reset();
            handler();
            return;
        }
    }
}

bool QtForm::WindowExists(std::string_view window) const {
    return FindWindow(window) != nullptr;
}

void QtForm::SetVisible(ControlRef ref, bool visible) {
    if (ref.control.empty()) {
        if (QWidget* top = WindowWidget(ref.window)) {
            if (visible && top->isHidden() && windowShown_)
                NoticeShownAfterFirstPaint(top, std::string(ref.window));
            top->setVisible(visible);
            if (visible) {
                top->raise();
                top->activateWindow();
            }
        }
        return;
    }
    auto* control = const_cast<Control*>(FindControl(ref));
    if (control == nullptr) return;
    control->visible = visible;
    if (auto* widget = qobject_cast<QWidget*>(control->object.data())) widget->setVisible(visible);
}

bool QtForm::IsVisible(ControlRef ref) const {
    if (ref.control.empty()) {
        const QWidget* top = WindowWidget(ref.window);
        return top != nullptr && top->isVisible();
    }
    const Control* control = FindControl(ref);
    if (control == nullptr) return false;
    // A control's own flag: it counts as shown even while its window is hidden.
    if (auto* widget = qobject_cast<QWidget*>(control->object.data())) return !widget->isHidden();
    return control->visible;
}

void QtForm::SetText(ControlRef ref, const Text& text) {
    if (ref.control.empty()) {
        if (QWidget* top = WindowWidget(ref.window)) SetWindowCaption(top, text);
        return;
    }
    const Control* control = FindControl(ref);
    if (control == nullptr) return;
    auto* widget = qobject_cast<QWidget*>(control->object.data());
    if (widget == nullptr) return;
    SetControlText(control->kind, widget, text);
    if (control->nameFromCaption) widget->setAccessibleName(CaptionName(ToDisplay(text.view())));
    // A status line: its new text is its accessible name, and is spoken.
    if (control->announced) {
        Announce(widget, QAccessible::NameChanged);
        if (SpokenStatus* status = SpokenStatus::Of(widget)) status->Say(widget, ToDisplay(text.view()));
    }
}

void QtForm::SetDescription(ControlRef ref, const Text& description) {
    const Control* control = FindControl(ref);
    if (control == nullptr) return;
    auto* widget = qobject_cast<QWidget*>(control->object.data());
    if (widget == nullptr) return;
    const QString shown = ToDisplay(description.view());
    widget->setAccessibleDescription(shown);
    Announce(widget, QAccessible::DescriptionChanged);
    if (control->announced) {
        if (SpokenStatus* status = SpokenStatus::Of(widget)) status->Say(widget, shown);
    }
}

Text QtForm::GetText(ControlRef ref) const {
    if (ref.control.empty()) {
        const QWidget* top = WindowWidget(ref.window);
        return top ? GetWindowCaption(top) : Text();
    }
    const Control* control = FindControl(ref);
    if (control == nullptr) return {};
    auto* widget = qobject_cast<QWidget*>(control->object.data());
    return widget ? GetControlText(control->kind, widget) : Text();
}

void QtForm::SetFocus(ControlRef ref) {
    const Control* control = FindControl(ref);
    if (control == nullptr) return;
    if (auto* widget = qobject_cast<QWidget*>(control->object.data())) widget->setFocus(Qt::OtherFocusReason);
}

void QtForm::SetTimerPeriod(ControlRef ref, int milliseconds) {
    auto* timer = Find<QTimer>(ref, ControlKind::Timer);
    if (timer == nullptr) return;
    if (milliseconds > 0) {
        timer->start(milliseconds);
    } else {
        timer->stop();
    }
}

int QtForm::TimerPeriod(ControlRef ref) const {
    const auto* timer = Find<QTimer>(ref, ControlKind::Timer);
    return timer != nullptr && timer->isActive() ? timer->interval() : 0;
}

void QtForm::SetPicture(ControlRef ref, const Bytes& picture) {
    if (auto* box = Find<PictureBox>(ref, ControlKind::PictureBox)) box->SetPicture(picture);
}

Bytes QtForm::GetPicture(ControlRef ref) const {
    const auto* box = Find<PictureBox>(ref, ControlKind::PictureBox);
    return box ? box->Picture() : Bytes();
}

void QtForm::AddItem(ControlRef ref, const Text& item) {
    if (auto* combo = Find<QComboBox>(ref, ControlKind::ComboBox))
        AddComboItem(combo, lastShown_.Of(item.view()));
}

int QtForm::ItemCount(ControlRef ref) const {
    if (const auto* grid = Find<ThumbnailGrid>(ref, ControlKind::ThumbnailGrid)) return grid->count();
    const auto* combo = Find<QComboBox>(ref, ControlKind::ComboBox);
    return combo ? combo->count() : 0;
}

Text QtForm::ItemText(ControlRef ref, int index) const {
    const auto* combo = Find<QComboBox>(ref, ControlKind::ComboBox);
    return combo ? ComboItemText(combo, index) : Text();
}

int QtForm::SelectedIndex(ControlRef ref) const {
    if (const auto* grid = Find<ThumbnailGrid>(ref, ControlKind::ThumbnailGrid)) return grid->currentRow();
    const auto* combo = Find<QComboBox>(ref, ControlKind::ComboBox);
    return combo ? combo->currentIndex() : -1;
}

void QtForm::SelectItem(ControlRef ref, int index) {
    if (auto* grid = Find<ThumbnailGrid>(ref, ControlKind::ThumbnailGrid)) {
        grid->setCurrentRow(index);
    } else if (auto* combo = Find<QComboBox>(ref, ControlKind::ComboBox)) {
        if (index >= -1 && index < combo->count()) combo->setCurrentIndex(index);  // no `activated`
    }
}

int QtForm::AddThumbnail(ControlRef ref, const Text& title) {
    auto* grid = Find<ThumbnailGrid>(ref, ControlKind::ThumbnailGrid);
    return grid ? grid->Add(lastShown_.Of(title.view())) : -1;
}

void QtForm::SetThumbnail(ControlRef ref, int index, const Bytes& picture, const Text& note) {
    if (auto* grid = Find<ThumbnailGrid>(ref, ControlKind::ThumbnailGrid))
        grid->Set(index, picture, Show(note.view()));
}

void QtForm::SetItemName(ControlRef ref, int index, const Text& name) {
    if (auto* grid = Find<ThumbnailGrid>(ref, ControlKind::ThumbnailGrid))
        grid->SetSpokenName(index, ToDisplay(name.view()));
}

void QtForm::SetItemDescription(ControlRef ref, int index, const Text& description) {
    if (auto* grid = Find<ThumbnailGrid>(ref, ControlKind::ThumbnailGrid))
        grid->SetSpokenDescription(index, ToDisplay(description.view()));
}

void QtForm::SetPictureFileName(ControlRef ref, int index, const Text& name) {
    if (auto* box = Find<PictureBox>(ref, ControlKind::PictureBox)) {
        box->SetFileName(name);
    } else if (auto* grid = Find<ThumbnailGrid>(ref, ControlKind::ThumbnailGrid)) {
        grid->SetFileName(index, name);
    }
}

int QtForm::AppendRow(ControlRef ref) {
    auto* list = Find<QTreeWidget>(ref, ControlKind::ReportList);
    if (list == nullptr) return -1;
    list->addTopLevelItem(new ReportRow());
    return list->topLevelItemCount() - 1;
}

int QtForm::RowCount(ControlRef ref) const {
    const auto* list = Find<QTreeWidget>(ref, ControlKind::ReportList);
    return list ? list->topLevelItemCount() : 0;
}

void QtForm::SetCell(ControlRef ref, int row, int column, const Text& text) {
    auto* list = Find<QTreeWidget>(ref, ControlKind::ReportList);
    if (list == nullptr || column < 0 || column >= list->columnCount()) return;
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (item == nullptr) return;
    if (item->type() == ReportRow::kType) {
        static_cast<ReportRow*>(item)->SetCell(column, lastShown_.Of(text.view()));
    } else {
        item->setText(column, ToDisplay(text.view()));  // a row the form did not make keeps no bytes
    }
}

Text QtForm::GetCell(ControlRef ref, int row, int column) const {
    const auto* list = Find<QTreeWidget>(ref, ControlKind::ReportList);
    if (list == nullptr || column < 0 || column >= list->columnCount()) return {};
    const QTreeWidgetItem* item = list->topLevelItem(row);
    return item ? CellText(*item, column) : Text();
}

Text QtForm::BrowserAddress(ControlRef ref) const {
    const BrowserControl* browser = FindBrowser(ref);
    return browser ? FromDisplay(browser->Address().toString()) : Text();
}

void QtForm::Navigate(ControlRef ref, const Text& address) {
    if (BrowserControl* browser = FindBrowser(ref)) browser->Open(QUrl(ToDisplay(address.view())));
}

NativeHandle QtForm::BrowserHandle(ControlRef ref) const {
    const Control* control = FindControl(ref);
    return control != nullptr && control->kind == ControlKind::Browser ? control->browserHandle : 0;
}

}  // namespace plakaru::platform::qt
