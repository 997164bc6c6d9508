#pragma once
// A user at the keyboard and mouse of the running program: confirms every message box as it
// appears (noting its title and text) and works through a list of steps, each waiting for a
// condition on the real windows before it acts. Polls the windows; never sleeps.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace plakaru::testing {

struct SeenMessage {
    QString title;
    QString text;
    QStringList buttons;  // the captions of its buttons
};

struct Step {
    std::string name;
    std::function<bool()> ready;  // the condition the user waits for
    std::function<void()> act;    // what the user then does
};

class User {
public:
    User(std::vector<Step> steps, int patienceMs);

    [[nodiscard]] const std::vector<SeenMessage>& messages() const { return messages_; }
    // The step the user was waiting on when patience ran out; empty when every step was done.
    [[nodiscard]] const std::string& stuckAt() const { return stuckAt_; }

private:
    void Poll();
    void GiveUp();

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::vector<SeenMessage> messages_;
    std::string stuckAt_;
    QTimer poll_;
    QTimer patience_;
};

// The top-level window with this layout name, or null.
QWidget* Window(const char* name);

// A control of a window by its layout name, or null.
template <typename Widget>
Widget* Control(const char* window, const char* name) {
    QWidget* top = Window(window);
    return top ? top->findChild<Widget*>(QString::fromUtf8(name)) : nullptr;
}

// The bytes the main picture box `图片框1` holds.
std::string PictureBytes();
// The caption of a label of `MainWindow`.
QString Caption(const char* label);
// Clears an edit box of `MainWindow` and types the line into it.
void Type(const char* edit, const QString& line);
// Clicks a button of `MainWindow`.
void Press(const char* button);

using Lines = std::array<QString, 4>;

// Making a picture as a user does: wait for the catalogue, choose the template of combo item
// `item`, wait for its preview, type the four lines and press "生成".
std::vector<Step> MakePictureSteps(int item, const Lines& lines);

// Opening the gallery as a user does: wait for the main window with its catalogue, type the
// four lines and press Ctrl+T.
Step OpenGalleryStep(const Lines& lines);

}  // namespace plakaru::testing
