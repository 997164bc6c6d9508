// The start-up scenarios (tests/scenarios/startup_scenarios.cpp) on the real Qt form, event
// loop and message boxes.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "backends/qt/qt_event_loop.h"
#include "backends/qt/qt_form.h"
#include "backends/qt/qt_message_boxes.h"
#include "scenarios/startup_scenarios.h"

namespace plakaru::testing {
namespace {

class QtStartUp final : public StartUpBackend {
public:
    platform::Form& Form() override { return form_; }
    platform::EventLoop& Events() override { return events_; }
    platform::MessageBoxes& Messages() override { return messages_; }

    void StartBeating(std::function<void()> beat) override {
        QObject::disconnect(&beat_, nullptr, nullptr, nullptr);
        QObject::connect(&beat_, &QTimer::timeout, std::move(beat));
        beat_.start(20);
    }
    void StopBeating() override { beat_.stop(); }

    std::optional<Box> NewMessageBox() override {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box == lastBox_) return std::nullopt;
        lastBox_ = box;
        const bool plainOk =
            box->icon() == QMessageBox::NoIcon && box->buttons().size() == 1 && box->button(QMessageBox::Ok);
        return Box{box->text().toStdString(), plainOk};
    }
    void ConfirmMessageBox() override {
        if (lastBox_) lastBox_->button(QMessageBox::Ok)->click();
    }

    void CloseWindow(std::string_view window) override {
        if (QWidget* top = form_.WindowWidget(window)) top->close();
    }

private:
    platform::qt::BrowserRegistry browsers_;
    platform::qt::QtEventLoop events_;
    platform::qt::QtMessageBoxes messages_{events_};
    platform::qt::QtForm form_{browsers_, Text("about:blank")};
    QTimer beat_;
    QPointer<QMessageBox> lastBox_;
};

}  // namespace

std::unique_ptr<StartUpBackend> MakeStartUpBackend() {
    return std::make_unique<QtStartUp>();
}

}  // namespace plakaru::testing
