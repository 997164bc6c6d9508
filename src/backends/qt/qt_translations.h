#pragma once
// Qt's own texts (the standard buttons of message boxes, the file dialogs) in the user's
// language, as the system shows its own parts. The program's own texts are not Qt's and stay
// as they are.

#include <QLocale>
#include <QTranslator>

namespace plakaru::platform::qt {

class QtTranslations {
public:
    // Loads Qt's translation (qtbase_*.qm in Qt's translations folder) for the locale's user
    // interface languages, the first one found, and installs it on the application, which must
    // exist. Without one (an English locale, the translations not installed) Qt's texts stay English.
    explicit QtTranslations(const QLocale& locale = QLocale::system());
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // True when a translation was found and installed.
    [[nodiscard]] bool installed() const { return installed_; }

private:
    QTranslator translator_;
    bool installed_ = false;
};

}  // namespace plakaru::platform::qt
