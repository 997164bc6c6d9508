// The form scenarios (tests/scenarios/form_scenarios.cpp) on the Qt form, and what only the Qt
// form has: its browsers' handles in the registry.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWebEngineView>

#include "app/layouts.h"
#include "loopback_pages.h"
#include "platform/context.h"
#include "platform/qt/control_factory.h"
#include "platform/qt/picture_box.h"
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

}  // namespace

std::unique_ptr<FormBackend> MakeFormBackend() {
    return std::make_unique<QtFormBackend>();
}

}  // namespace plakaru::testing
