#include "user.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "backends/qt/picture_box.h"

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
        QStringList buttons;
        for (const QAbstractButton* button : box->buttons()) buttons << button->text();
        messages_.push_back({box->windowTitle(), box->text(), buttons});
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

std::string PictureBytes() {
    auto* box = dynamic_cast<platform::qt::PictureBox*>(Control<QLabel>("MainWindow", "图片框1"));
    return box ? box->Picture().raw() : std::string();
}

QString Caption(const char* label) {
    auto* control = Control<QLabel>("MainWindow", label);
    return control ? control->text() : QString();
}

// Clears the field and types the line: ASCII key by key, Chinese as an input method commits it.
void Type(const char* edit, const QString& line) {
    QLineEdit* field = Control<QLineEdit>("MainWindow", edit);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar c : line) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(field, &commit);
        }
    }
}

void Press(const char* button) {
    QTest::mouseClick(Control<QPushButton>("MainWindow", button), Qt::LeftButton);
}

std::vector<Step> MakePictureSteps(int item, const Lines& lines) {
    return {
        {"the catalogue in the combo box",
         [item] {
             auto* combo = Control<QComboBox>("MainWindow", "组合框1");
             return Window("MainWindow") && Window("MainWindow")->isVisible() && combo &&
                    combo->count() > item;
         },
         [item] {
             auto* combo = Control<QComboBox>("MainWindow", "组合框1");
             combo->setCurrentIndex(item);
             emit combo->activated(item);
         }},
        {"the template's preview read",
         [] {
             const std::string preview = PictureBytes();  // a still or an animated template
             return (preview.starts_with("\xFF\xD8") || preview.starts_with("GIF8")) &&
                    Caption("标签15") == QStringLiteral("读取成功……请查看图片");
         },
         [lines] {
             for (std::size_t i = 0; i < lines.size(); ++i)
                 Type(("编辑框" + std::to_string(i + 1)).c_str(), lines[i]);
             Press("按钮1");
         }},
    };
}

Step OpenGalleryStep(const Lines& lines) {
    return {"the catalogue",
            [] {
                return Window("MainWindow") && QApplication::activeWindow() == Window("MainWindow") &&
                       Caption("标签_图片数量") != "0";
            },
            [lines] {
                for (std::size_t i = 0; i < lines.size(); ++i)
                    Type(("编辑框" + std::to_string(i + 1)).c_str(), lines[i]);
                QTest::keyClick(Window("MainWindow"), Qt::Key_T, Qt::ControlModifier);
            }};
}

}  // namespace plakaru::testing
