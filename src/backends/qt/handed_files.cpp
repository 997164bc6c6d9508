#include "backends/qt/handed_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "backends/qt/gbk_display.h"
#include "picture/handed_file.h"

namespace plakaru::platform::qt {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A folder only its owner may enter: the pictures are the user's own.
bool MakeOwnFolder(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    return QFile::setPermissions(path, kOwnerOnly);
}

QString FolderNameOf(const Bytes& picture) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(picture.data(), static_cast<qsizetype>(picture.size())), QCryptographicHash::Sha256);
    return QString::fromStdString(picture::HandedFolderName(digest.toHex().toStdString()));
}

}  // namespace

QString HandedFilesFolder() {
    // $XDG_CACHE_HOME, or ~/.cache without it.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    for (const std::string_view part : picture::kHandedFilesFolder)
        folder += QLatin1Char('/') + QString::fromLatin1(part.data(), static_cast<qsizetype>(part.size()));
    return folder;
}

QString WriteHandedFile(const Bytes& picture, const Text& name) {
    // The name comes from a catalogue's title: it must stay one plain part of a path here.
    if (!picture::AcceptsHandedFileName(picture::FileNaming::Posix, name)) return {};
    const QString folderName = FolderNameOf(picture);
    if (folderName.isEmpty()) return {};
    const QString root = HandedFilesFolder();
    const QString folder = root + QLatin1Char('/') + folderName;
    if (!MakeOwnFolder(root) || !MakeOwnFolder(folder)) return {};
    const QString path = folder + QLatin1Char('/') + ToDisplay(name.view());
    if (QFileInfo(path).dir().absolutePath() != QDir(folder).absolutePath()) return {};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    const auto size = static_cast<qint64>(picture.size());
    if (file.write(picture.data(), size) != size || !file.commit()) return {};
    return path;
}

void RemoveExpiredHandedFiles() {
    QDir root(HandedFilesFolder());
    if (!root.exists()) return;
    const auto now = std::chrono::system_clock::now();
    for (const QFileInfo& folder : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // A folder's time is the last write of a file into it.
        const std::chrono::system_clock::time_point written{
            std::chrono::milliseconds(folder.lastModified().toMSecsSinceEpoch())};
        if (folder.isSymLink() || !picture::HandedFolderExpired(written, now)) continue;
        QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

}  // namespace plakaru::platform::qt
