// The form scenarios (tests/scenarios/form_scenarios.cpp) on the Qt form, and what only the Qt
// form has: its browsers' handles in the registry.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>
#include <map>
#include <memory>

#include "app/layouts.h"
#include "backends/qt/control_factory.h"
#include "backends/qt/picture_box.h"
#include "loopback_pages.h"
#include "platform/context.h"
#include "qt_test_support.h"
#include "scenarios/form_scenarios.h"

namespace plakaru::testing {
namespace {

using platform::ControlRef;

std::string Utf8(const QString& text) {
    return text.toStdString();
}

class QtFormBackend final : public FormBackend {
public:
    platform::Form& NewForm(const std::string& home) override {
        form_.reset();
        form_ = std::make_unique<platform::qt::QtForm>(browsers_, Text(home));
        return *form_;
    }
    std::string HomePage() override { return Page("/home.html"); }
    std::string NextPage() override { return Page("/next.html"); }
    std::string MissingPage() override {
        Page("/home.html");  // the site, which answers what it does not serve with 404
        return site_->Url(QStringLiteral("/missing.html")).toStdString();
    }
    int LoadsEnded(ControlRef ref) override {
        auto* view = Of<QWebEngineView>(ref);
        if (view == nullptr) return -1;
        std::shared_ptr<int>& ended = loadsEnded_[view];
        if (!ended) {
            ended = std::make_shared<int>(0);
            // After the form's own handler of the same signal, which was connected first.
            QObject::connect(view, &QWebEngineView::loadFinished, view, [ended] { ++*ended; });
        }
        return *ended;
    }
    bool RunUntil(const std::function<bool()>& condition) override { return WaitUntil(condition); }

    std::string Shown(ControlRef ref) override {
        if (ref.control.empty()) {
            const QWidget* top = form_->WindowWidget(ref.window);
            return top ? Utf8(top->windowTitle()) : "";
        }
        const auto* control = Of<QWidget>(ref);
        return control ? Utf8(ShownText(control)) : "";
    }
    std::string ShownCell(ControlRef list, int row, int column) override {
        const auto* tree = Of<QTreeWidget>(list);
        const QTreeWidgetItem* item = tree ? tree->topLevelItem(row) : nullptr;
        return item ? Utf8(item->text(column)) : "";
    }
    std::string ShownItem(ControlRef combo, int index) override {
        const auto* box = Of<QComboBox>(combo);
        return box ? Utf8(box->itemText(index)) : "";
    }
    int ShownRows(ControlRef list) override {
        const auto* tree = Of<QTreeWidget>(list);
        return tree ? tree->topLevelItemCount() : -1;
    }
    bool OnScreen(ControlRef ref) override {
        const auto* control = Of<QWidget>(ref);
        return control && control->isVisible();
    }
    std::optional<bool> ShowsAPicture(ControlRef ref) override {
        auto* box = Of<platform::qt::PictureBox>(ref);
        if (box == nullptr || box->Animation() == nullptr) return false;
        return WaitUntil([&] { return !box->Animation()->currentPixmap().isNull(); });
    }
    bool NativeFound(ControlRef ref) override {
        if (ref.control.empty()) return form_->WindowWidget(ref.window) != nullptr;
        return Of<QObject>(ref) != nullptr;
    }
    std::function<bool()> AliveProbe(std::string_view window) override {
        return [widget = QPointer<QWidget>(form_->WindowWidget(window))] { return !widget.isNull(); };
    }
    Bytes Artwork(std::string_view resource) override { return platform::qt::ResourceBytes(resource); }

    void Type(ControlRef edit, std::string_view text) override {
        if (auto* line = Of<QLineEdit>(edit)) line->setText(Q(text));
        if (auto* multi = Of<QTextEdit>(edit)) multi->setPlainText(Q(text));
    }
    void TypeInCell(ControlRef list, int row, int column, std::string_view text) override {
        auto* tree = Of<QTreeWidget>(list);
        if (QTreeWidgetItem* item = tree ? tree->topLevelItem(row) : nullptr) item->setText(column, Q(text));
    }
    void Click(ControlRef button) override {
        if (auto* pushed = Of<QPushButton>(button)) QTest::mouseClick(pushed, Qt::LeftButton);
    }
    void ChooseNextItem(ControlRef combo) override {
        if (auto* box = Of<QComboBox>(combo)) QTest::keyClick(box, Qt::Key_Down);
    }
    void SelectByCode(ControlRef combo, int index) override {
        if (auto* box = Of<QComboBox>(combo)) box->setCurrentIndex(index);
    }
    void CloseWindow(std::string_view window) override {
        if (QWidget* top = form_->WindowWidget(window)) top->close();
    }
    void DestroyControl(ControlRef ref) override { delete Of<QWidget>(ref); }

private:
    template <typename T>
    T* Of(ControlRef ref) const {
        return ControlOf<T>(*form_, ref.window, ref.control);
    }
    std::string Page(const char* path) {
        if (!site_) site_ = std::make_unique<LoopbackPages>();
        site_->Serve(QString::fromLatin1(path), QByteArray("<html><body>") + path + "</body></html>");
        return site_->Url(QString::fromLatin1(path)).toStdString();
    }

    std::unique_ptr<LoopbackPages> site_;
    std::map<const QObject*, std::shared_ptr<int>> loadsEnded_;
    platform::qt::BrowserRegistry browsers_;
    std::unique_ptr<platform::qt::QtForm> form_;
};

// A browser's handle finds its view in the registry while its window lives, and nothing after.
TEST(QtForm, BrowserHandlesAreRegisteredWhileTheirWindowLives) {
    platform::qt::BrowserRegistry browsers;
    platform::qt::QtForm form(browsers, Text("about:blank"));
    form.CreateWindow(app::MainWindowLayout(), {});
    const platform::NativeHandle handle = form.BrowserHandle({kMainWindow, "超文本浏览框1"});
    ASSERT_NE(handle, 0U);
    EXPECT_EQ(browsers.Find(handle), ControlOf<QWebEngineView>(form, kMainWindow, "超文本浏览框1"));
    form.DestroyWindow(kMainWindow);
    EXPECT_TRUE(WaitUntil([&] { return browsers.Find(handle) == nullptr; }));
}

// Started after the first paint, a window's browser is a placeholder in the browser's place,
// and the generator home is not requested, until a window has been painted on screen (from the
// event pass after that paint), a handler other than a created one runs, or the browser is
// addressed by name. Then the browser takes the placeholder's place, tab position and events,
// and opens the generator home.
TEST(QtForm, AWaitingBrowserStartsAfterAPaintBeforeAHandlerOrWhenAddressed) {
    enum class Trigger { PaintedWindow, WindowGoneBeforeItsPaint, ClickHandler, Addressed };
    const struct {
        const char* name;
        Trigger trigger;
    } rows[] = {
        {"the loading window painted", Trigger::PaintedWindow},
        {"a window gone before its paint, then the next one painted", Trigger::WindowGoneBeforeItsPaint},
        {"a click handler about to run", Trigger::ClickHandler},
        {"the browser addressed by name", Trigger::Addressed},
    };
    const std::string_view name = "超文本浏览框1";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackPages site;
        site.Serve(QStringLiteral("/home"), "<html><body>home</body></html>");
        platform::qt::BrowserRegistry browsers;
        platform::qt::QtForm form(browsers, Text(site.Url(QStringLiteral("/home")).toStdString()));
        form.SetBrowserStart(platform::qt::BrowserStart::AfterFirstPaint);
        const auto view = [&] { return ControlOf<QWebEngineView>(form, kMainWindow, name); };
        bool viewAtCreated = true;
        bool viewAtClick = false;
        int loaded = 0;
        form.CreateWindow(app::MainWindowLayout(),
                          {{{}, platform::EventKind::Created, [&] { viewAtCreated = view() != nullptr; }},
                           {"按钮1", platform::EventKind::Clicked, [&] { viewAtClick = view() != nullptr; }},
                           {name, platform::EventKind::PageLoaded, [&] { ++loaded; }}});
        auto* slot = ControlOf<QWidget>(form, kMainWindow, name);
        ASSERT_NE(slot, nullptr);
        EXPECT_FALSE(viewAtCreated);
        const QRect place = slot->geometry();
        QWidget* before = slot->previousInFocusChain();
        for (int pass = 0; pass < 20; ++pass) QCoreApplication::processEvents();
        EXPECT_EQ(view(), nullptr) << "a hidden window paints nothing: its browser waits";

        switch (row.trigger) {
            case Trigger::PaintedWindow:
                form.CreateWindow(app::LoadingWindowLayout(), {});
                EXPECT_EQ(view(), nullptr) << "not before the window reaches the screen";
                EXPECT_TRUE(WaitUntil([&] { return view() != nullptr; }));
                break;
            case Trigger::WindowGoneBeforeItsPaint:
                form.CreateWindow(app::LoadingWindowLayout(), {});
                form.DestroyWindow(kLoadingWindow);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                for (int pass = 0; pass < 20; ++pass) QCoreApplication::processEvents();
                EXPECT_EQ(view(), nullptr);
                form.CreateWindow(app::LoadingWindowLayout(), {});
                EXPECT_TRUE(WaitUntil([&] { return view() != nullptr; }));
                break;
            case Trigger::ClickHandler:
                ControlOf<QPushButton>(form, kMainWindow, "按钮1")->click();
                EXPECT_TRUE(viewAtClick);
                break;
            case Trigger::Addressed:
                EXPECT_NE(form.BrowserHandle({kMainWindow, name}), 0U);
                break;
        }
        QWebEngineView* started = view();
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(QRect(started->mapTo(form.WindowWidget(kMainWindow), QPoint(0, 0)), started->size()),
                  place);
        EXPECT_EQ(browsers.Find(form.BrowserHandle({kMainWindow, name})), started);
        EXPECT_TRUE(WaitUntil([&] { return loaded == 1; }));
        // The engine may ask for the site's icon once a page without one has loaded.
        QStringList requested = site.Requested();
        requested.removeAll(QStringLiteral("/favicon.ico"));
        EXPECT_EQ(requested, QStringList{QStringLiteral("/home")});
        // The page shows inside the browser once it has loaded; neither is ever a tab stop.
        for (QWidget* stop = before->nextInFocusChain(); stop != before; stop = stop->nextInFocusChain()) {
            if (stop->focusPolicy() == Qt::NoFocus) continue;
            EXPECT_FALSE(stop == started || started->isAncestorOf(stop))
                << "the browser (or the page inside it) is a tab stop";
        }
    }
}

// Counts the paint events a widget receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int paints = 0;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The window-shown notice comes once for a window that SetVisible shows, from the event pass
// after its first paint; not for a window shown with its layout, one that stays hidden, or one
// shown again while it is visible.
TEST(QtForm, TheWindowShownNoticeComesAfterTheFirstPaintOfAWindowMadeVisible) {
    platform::qt::BrowserRegistry browsers;
    platform::qt::QtForm form(browsers, Text("about:blank"));
    form.SetBrowserStart(platform::qt::BrowserStart::AfterFirstPaint);
    std::vector<std::string> shown;
    int paintsAtNotice = 0;
    PaintCount* count = nullptr;
    form.SetWindowShownNotice([&](const std::string& window) {
        shown.push_back(window);
        paintsAtNotice = count->paints;
    });
    form.CreateWindow(app::MainWindowLayout(), {});
    count = new PaintCount(form.WindowWidget(kMainWindow));
    form.CreateWindow(app::LoadingWindowLayout(), {});
    for (int pass = 0; pass < 20; ++pass) QCoreApplication::processEvents();
    EXPECT_TRUE(shown.empty());

    form.SetVisible({kMainWindow, {}}, true);
    EXPECT_TRUE(shown.empty()) << "not before the window reaches the screen";
    ASSERT_TRUE(WaitUntil([&] { return !shown.empty(); }));
    EXPECT_GT(paintsAtNotice, 0);
    form.SetVisible({kMainWindow, {}}, true);
    for (int pass = 0; pass < 20; ++pass) QCoreApplication::processEvents();
    EXPECT_EQ(shown, std::vector<std::string>{std::string(kMainWindow)});
}

// The thumbnail grid: entries with their titles, pictures scaled into the layout's size (bytes
// that are no picture show the empty frame), notes under the titles, and activation by
// double-click or Enter on the current entry.
TEST(QtForm, ThumbnailGridShowsEntriesAndReportsTheActivatedOne) {
    platform::qt::BrowserRegistry browsers;
    platform::qt::QtForm form(browsers, Text("about:blank"));
    int activated = 0;
    form.CreateWindow(app::GalleryWindowLayout(),
                      {{app::kGalleryGrid, platform::EventKind::ItemActivated, [&] { ++activated; }}});
    const ControlRef grid{app::kGalleryWindow, app::kGalleryGrid};
    auto* list = ControlOf<QListWidget>(form, app::kGalleryWindow, app::kGalleryGrid);
    ASSERT_NE(list, nullptr);
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));

    const struct {
        const char* title;
        Bytes picture;
        const char* note;
        QString shown;
        bool framed;  // the picture shows, scaled into the thumbnail size
    } rows[] = {
        {"白卡", Bytes(png.toStdString()), "", QStringLiteral("白卡"), true},
        {"红板", Bytes(), "网页没有打开", QStringLiteral("红板\n网页没有打开"), false},
        {"黑板", Bytes(std::string("<html>404</html>")), "", QStringLiteral("黑板"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        const int index = form.AddThumbnail(grid, Gbk(row.title));
        form.SetThumbnail(grid, index, row.picture, Gbk(row.note));
        const QListWidgetItem* item = list->item(index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), row.shown);
        const QImage icon = item->icon().pixmap(QSize(124, 140)).toImage();
        EXPECT_EQ(icon.size(), QSize(124, 140));
        // The wide picture fills the width, centred: red in the middle, the frame's grey above.
        EXPECT_EQ(icon.pixelColor(62, 70) == QColor(Qt::red), row.framed);
        EXPECT_NE(icon.pixelColor(62, 10), QColor(Qt::red));
    }
    EXPECT_EQ(form.ItemCount(grid), 3);
    EXPECT_EQ(form.AddThumbnail({app::kGalleryWindow, app::kGalleryProgress}, Gbk("x")), -1);

    form.SelectItem(grid, 1);
    EXPECT_EQ(form.SelectedIndex(grid), 1);
    EXPECT_EQ(activated, 0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(activated, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.WindowWidget(app::kGalleryWindow)));
    const QRect third = list->visualItemRect(list->item(2));
    ASSERT_TRUE(third.isValid());
    // A real double-click: a click, then the second press that the system reports as a double-click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(activated, 2);
    EXPECT_EQ(form.SelectedIndex(grid), 2);
}

// "所有模板…" is offered in the picture box's menu only when its event is bound, always enabled,
// and Ctrl+T anywhere in the window chooses it.
TEST(QtForm, AllTemplatesIsInThePictureMenuWhenBoundWithItsShortcut) {
    platform::qt::BrowserRegistry browsers;
    for (const bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "not bound");
        platform::qt::QtForm form(browsers, Text("about:blank"));
        int chosen = 0;
        platform::EventTable events;
        if (bound) events.push_back({"图片框1", platform::EventKind::AllTemplatesChosen, [&] { ++chosen; }});
        form.CreateWindow(app::MainWindowLayout(), events);
        auto* box = ControlOf<platform::qt::PictureBox>(form, kMainWindow, "图片框1");
        ASSERT_NE(box, nullptr);
        QStringList entries;
        QAction* allTemplates = nullptr;
        for (QAction* action : box->Menu()->actions()) {
            if (action->isSeparator()) continue;
            entries << action->text();
            if (action->text() == QStringLiteral("所有模板(&T)…")) allTemplates = action;
        }
        // Each with its access key.
        QStringList expected = {QStringLiteral("复制图片(&C)"), QStringLiteral("另存为(&A)…")};
        if (bound) expected << QStringLiteral("所有模板(&T)…");
        EXPECT_EQ(entries, expected);
        if (!bound) continue;
        ASSERT_NE(allTemplates, nullptr);
        EXPECT_TRUE(allTemplates->isEnabled()) << "offered while the box holds no picture read";
        EXPECT_EQ(allTemplates->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));

        QWidget* window = form.WindowWidget(kMainWindow);
        form.SetVisible({kMainWindow, {}}, true);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        form.SetFocus({kMainWindow, "编辑框2"});
        QTest::keyClick(ControlOf<QLineEdit>(form, kMainWindow, "编辑框2"), Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(chosen, 1);
    }
}

// The main window's keys, on an active window: Enter in each of the four lines presses 生成, as a
// dialog's default button; every button's access key presses it. Captions the layout fixes stay
// as they are (their keys work unseen and their accessible descriptions name them); the
// caption of 所有模板… shows its key, yet reads back and is named without it.
TEST(QtForm, EnterInTheFourLinesAndTheAccessKeysPressTheirButtons) {
    platform::qt::BrowserRegistry browsers;
    platform::qt::QtForm form(browsers, Text("about:blank"));
    std::vector<std::string> pressed;
    platform::EventTable events;
    for (const char* button : {"按钮1", "按钮3", "按钮4", "按钮5", "按钮_所有模板"})
        events.push_back(
            {button, platform::EventKind::Clicked, [&pressed, button] { pressed.emplace_back(button); }});
    form.CreateWindow(app::MainWindowLayout(), events);
    QWidget* window = form.WindowWidget(kMainWindow);
    form.SetVisible({kMainWindow, {}}, true);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    for (const char* line : {"编辑框1", "编辑框2", "编辑框3", "编辑框4"}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(line) + (key == Qt::Key_Enter ? " Enter (keypad)" : " Return"));
            auto* edit = ControlOf<QLineEdit>(form, kMainWindow, line);
            ASSERT_NE(edit, nullptr);
            form.SetFocus({kMainWindow, line});
            pressed.clear();
            QTest::keyClick(edit, key);
            EXPECT_EQ(pressed, std::vector<std::string>{"按钮1"});
            EXPECT_TRUE(edit->hasFocus());
        }
    }

    const struct {
        const char* button;
        Qt::Key key;
        const char* shown;        // the caption on screen
        const char* description;  // what assistive technology says about it
    } rows[] = {
        {"按钮1", Qt::Key_G, "生成", "快捷键：Alt+G"},
        {"按钮3", Qt::Key_S, "保存", "快捷键：Alt+S"},
        {"按钮5", Qt::Key_R, "加|图|点\n载|片|击\n失|读|我\n败|取|即\n？|错|可\n|误|\n", "快捷键：Alt+R"},
        {"按钮4", Qt::Key_V, "检测最新版本", "快捷键：Alt+V"},
        {"按钮_所有模板", Qt::Key_T, "所有模板(T)…", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        auto* button = ControlOf<QPushButton>(form, kMainWindow, row.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(ShownText(button).remove(QLatin1Char('&')), Q(row.shown));
        EXPECT_EQ(button->accessibleDescription(), Q(row.description));
        EXPECT_EQ(button->shortcut(), QKeySequence(QKeyCombination(Qt::AltModifier, row.key)));
        form.SetFocus({kMainWindow, "编辑框2"});
        pressed.clear();
        QTest::keyClick(ControlOf<QLineEdit>(form, kMainWindow, "编辑框2"), row.key, Qt::AltModifier);
        // A key presses the button as a click does, shown down for a moment first.
        EXPECT_TRUE(WaitUntil([&pressed] { return !pressed.empty(); }));
        EXPECT_EQ(pressed, std::vector<std::string>{row.button});
    }
    EXPECT_EQ(form.GetText({kMainWindow, "按钮_所有模板"}), Gbk("所有模板…"));
    EXPECT_EQ(ControlOf<QPushButton>(form, kMainWindow, "按钮_所有模板")->accessibleName(), Q("所有模板…"));
    // A caption set at run time keeps the key: the gallery's 取消 becomes 关闭.
    form.CreateWindow(app::GalleryWindowLayout(), {});
    form.SetText({app::kGalleryWindow, app::kGalleryCancel}, Gbk("关闭"));
    auto* close = ControlOf<QPushButton>(form, app::kGalleryWindow, app::kGalleryCancel);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), Q("关闭(&C)"));
    EXPECT_EQ(close->accessibleName(), Q("关闭"));
    EXPECT_EQ(form.GetText({app::kGalleryWindow, app::kGalleryCancel}), Gbk("关闭"));
}

// A template changed with the keyboard, in the closed box or in its open list, keeps the focus
// in the box (its keyboard event runs); one chosen with the mouse in the list runs the
// selection event, whose handler moves the focus on.
TEST(QtForm, ATemplateChangedWithTheKeyboardKeepsTheFocusInTheComboBox) {
    platform::qt::BrowserRegistry browsers;
    platform::qt::QtForm form(browsers, Text("about:blank"));
    std::vector<std::string> ran;
    const platform::ControlRef combo{kMainWindow, "组合框1"};
    form.CreateWindow(app::MainWindowLayout(),
                      {{"组合框1", platform::EventKind::SelectionChanged,
                        [&] {
                            ran.push_back("mouse " + std::to_string(form.SelectedIndex(combo)));
                            form.SetFocus({kMainWindow, "编辑框1"});
                        }},
                       {"组合框1", platform::EventKind::SelectionChangedByKeyboard,
                        [&] { ran.push_back("keyboard " + std::to_string(form.SelectedIndex(combo))); }}});
    for (const char* item : {"【a】", "【b】", "【c】"}) form.AddItem(combo, Gbk(item));
    QWidget* window = form.WindowWidget(kMainWindow);
    form.SetVisible({kMainWindow, {}}, true);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* box = ControlOf<QComboBox>(form, kMainWindow, "组合框1");
    ASSERT_NE(box, nullptr);

    form.SetFocus(combo);
    QTest::keyClick(box, Qt::Key_Down);  // the closed box
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(ran, (std::vector<std::string>{"keyboard 1", "keyboard 2"}));
    EXPECT_TRUE(box->hasFocus());

    ran.clear();
    box->showPopup();  // the open list: arrows move through it, Enter takes the item
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(WaitUntil([list] { return list->isVisible(); }));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(ran.empty());
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([list] { return !list->isVisible(); }));
    EXPECT_EQ(ran, (std::vector<std::string>{"keyboard 3"}));
    EXPECT_TRUE(box->hasFocus());

    ran.clear();
    box->showPopup();
    ASSERT_TRUE(WaitUntil([list] { return list->isVisible(); }));
    const QPoint item = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    ASSERT_TRUE(WaitUntil([list] { return !list->isVisible(); }));
    EXPECT_EQ(ran, (std::vector<std::string>{"mouse 1"}));
    EXPECT_TRUE(ControlOf<QLineEdit>(form, kMainWindow, "编辑框1")->hasFocus());
}

// What a screen reader hears from a window's status line: each notification that shows, which
// is what Orca speaks wherever the focus is, with its text as it shows. (A widget that shows
// is what sends Qt's accessibility event of its showing; the event itself reaches only a
// platform's bridge, which the offscreen platform has none of.)
class HeardAnnouncements : public QObject {
public:
    HeardAnnouncements() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeardAnnouncements() override { QCoreApplication::instance()->removeEventFilter(this); }

    // What was announced since the last call, once the pass that made the change is over: the
    // announcements one after the other, separated by " | ".
    std::string Take() {
        bool passed = false;
        QTimer::singleShot(0, [&] { passed = true; });
        EXPECT_TRUE(WaitUntil([&] { return passed; }));
        return std::exchange(announcements_, {}).join(QStringLiteral(" | ")).toStdString();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(watched);
        if (shown != nullptr && shown->role() == QAccessible::Notification) {
            announcements_ << shown->text(QAccessible::Name);
            // In the status bar, where Orca reads it without its role.
            EXPECT_EQ(shown->parent()->role(), QAccessible::StatusBar);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList announcements_;
};

// The status line is a status bar named by its text. What a pass of the event loop brings to it
// (its own new text, the picture box's new description) is spoken as one announcement, whatever
// has the focus; a text replaced within the pass is not spoken, nor the new description of the
// picture box while it has the focus (the screen reader reads the focused control's change
// itself), nor anything while the window is hidden.
TEST(QtForm, TheStatusLineIsAStatusBarThatSpeaksWhatEachPassBrings) {
    using platform::ControlKind;
    const platform::WindowLayout layout{.name = "窗口",
                                        .caption = "窗口",
                                        .outer = {0, 0, 300, 200},
                                        .client = {0, 0, 300, 200},
                                        .controls = {
                                            {.name = "图片",
                                             .kind = ControlKind::PictureBox,
                                             .geometry = {0, 0, 100, 100},
                                             .tabStop = true,
                                             .accessibleName = "图片",
                                             .announced = true},
                                            {.name = "按钮",
                                             .kind = ControlKind::Button,
                                             .geometry = {0, 110, 80, 24},
                                             .text = "按钮",
                                             .tabStop = true},
                                            {.name = "状态",
                                             .kind = ControlKind::Label,
                                             .geometry = {0, 140, 300, 16},
                                             .text = "等待",
                                             .announced = true},
                                        }};
    platform::qt::BrowserRegistry browsers;
    platform::qt::QtForm form(browsers, Text("about:blank"));
    HeardAnnouncements heard;
    form.CreateWindow(layout, {});
    QWidget* window = form.WindowWidget("窗口");
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    form.SetFocus({"窗口", "按钮"});
    const ControlRef status{"窗口", "状态"};
    const ControlRef picture{"窗口", "图片"};
    QAccessibleInterface* line =
        QAccessible::queryAccessibleInterface(ControlOf<QLabel>(form, "窗口", "状态"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->role(), QAccessible::StatusBar);
    EXPECT_EQ(line->text(QAccessible::Name), QStringLiteral("等待"));
    heard.Take();

    const struct Row {
        const char* what;
        std::function<void()> change;
        std::string spoken;
    } rows[] = {
        {"the read's outcome and what the picture shows, together",
         [&] {
             form.SetText(status, Gbk("读取成功"));
             form.SetDescription(picture, Gbk("【白卡】，1×1 像素"));
         },
         "读取成功。【白卡】，1×1 像素"},
        {"a text replaced within the pass",
         [&] {
             form.SetText(status, Gbk("正在读取"));
             form.SetText(status, Gbk("读取失败"));
         },
         "读取失败"},
        {"a description that says what the line says",
         [&] {
             form.SetText(status, Gbk("读取失败"));
             form.SetDescription(picture, Gbk("读取失败"));
         },
         "读取失败"},
        {"the focused picture's own description",
         [&] {
             form.SetFocus({"窗口", "图片"});
             form.SetDescription(picture, Gbk("【红板】，2×2 像素"));
             form.SetText(status, Gbk("读取成功"));
             form.SetFocus({"窗口", "按钮"});
         },
         "读取成功"},
        {"a hidden window",
         [&] {
             form.SetVisible({"窗口", {}}, false);
             form.SetText(status, Gbk("读取成功"));
         },
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        EXPECT_EQ(heard.Take(), row.spoken);
    }
    EXPECT_EQ(line->text(QAccessible::Name), QStringLiteral("读取成功"));
}

}  // namespace

std::unique_ptr<FormBackend> MakeFormBackend() {
    return std::make_unique<QtFormBackend>();
}

}  // namespace plakaru::testing
