#include "backends/qt/qt_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/gbk_codec.h"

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

std::optional<SaveTarget> QtFileDialogs::AskSavePath(const Text& suggestedName) {
    const std::string name = GbkToUtf8(suggestedName.view());
    const QString suggested =
        QDir(StartFolder()).filePath(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    const QString chosen = dialog_(suggested);
    if (chosen.isEmpty()) return std::nullopt;
    // The folder keeps the file system's own bytes; only the name becomes GBK. The root folder
    // is the empty name, since the files backend joins folder and name with "/".
    const QFileInfo info(chosen);
    std::string folder = QFile::encodeName(info.absolutePath()).toStdString();
    if (folder == "/") folder.clear();
    const QByteArray fileName = info.fileName().toUtf8();
    return SaveTarget{
        {folder},
        Text(Utf8ToGbk(std::string_view(fileName.constData(), static_cast<std::size_t>(fileName.size()))))};
}

}  // namespace plakaru::platform::qt
