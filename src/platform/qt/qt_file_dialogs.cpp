#include "platform/qt/qt_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/linux/gbk_codec.h"

namespace plakaru::platform::qt {

QtFileDialogs::QtFileDialogs()
    : dialog_([](const QString& suggestedPath) {
          return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), suggestedPath);
      }) {}

QString QtFileDialogs::StartFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

std::optional<Text> QtFileDialogs::AskSavePath(const Text& suggestedName) {
    const std::string name = GbkToUtf8(suggestedName.view());
    const QString suggested = QDir(StartFolder()).filePath(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    const QString chosen = dialog_(suggested);
    if (chosen.isEmpty()) return std::nullopt;
    const QByteArray utf8 = QDir::toNativeSeparators(chosen).toUtf8();
    return Text(Utf8ToGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
}

}  // namespace plakaru::platform::qt
