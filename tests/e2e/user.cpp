#include "user.h"

#include <QMessageBox>

namespace plakaru::testing {

QWidget* Window(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QString::fromUtf8(name)) return top;
    }
    return nullptr;
}

User::User(std::vector<Step> steps, int patienceMs) : steps_(std::move(steps)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(50);
    patience_.setSingleShot(true);
    QObject::connect(&patience_, &QTimer::timeout, [this] { GiveUp(); });
    patience_.start(patienceMs);
}

void User::Poll() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (box == nullptr || !box->isVisible()) continue;
        messages_.push_back({box->windowTitle(), box->text()});
        box->accept();
        return;  // one thing at a time, as a person would
    }
    if (next_ < steps_.size() && steps_[next_].ready()) {
        // Acted on from a fresh event: an action that opens a modal box must not hold up the
        // polling that will confirm it.
        QTimer::singleShot(0, &poll_, steps_[next_++].act);
    }
}

// Ends the run so the test can report where it stopped instead of hanging.
void User::GiveUp() {
    stuckAt_ = next_ < steps_.size() ? steps_[next_].name : "the program to end";
    poll_.stop();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) box->accept();
    }
    if (QWidget* main = Window("MainWindow")) main->close();
}

}  // namespace plakaru::testing
