#include "backends/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace plakaru::platform::qt {

QtTranslations::QtTranslations(const QLocale& locale) {
    if (!translator_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    installed_ = QCoreApplication::installTranslator(&translator_);
}

QtTranslations::~QtTranslations() {
    if (installed_) QCoreApplication::removeTranslator(&translator_);
}

}  // namespace plakaru::platform::qt
