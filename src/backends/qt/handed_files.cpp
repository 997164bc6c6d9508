#include "backends/qt/handed_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "backends/qt/gbk_display.h"
#include "picture/file_name.h"

namespace plakaru::platform::qt {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A folder only its owner may enter: the pictures are the user's own.
bool MakeOwnFolder(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    return QFile::setPermissions(path, kOwnerOnly);
}

QString DigestOf(const Bytes& picture) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(picture.data(), static_cast<qsizetype>(picture.size())), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(32));
}

}  // namespace

QString HandedFilesFolder() {
    // $XDG_CACHE_HOME, or ~/.cache without it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/plakaru/handed");
}

QString WriteHandedFile(const Bytes& picture, const Text& name) {
    // The name comes from a catalogue's title: it must stay one plain part of a path here.
    if (!picture::IsPlainFileName(name) || !picture::FitsFileNaming(picture::FileNaming::Posix, name))
        return {};
    const QString root = HandedFilesFolder();
    const QString folder = root + QLatin1Char('/') + DigestOf(picture);
    if (!MakeOwnFolder(root) || !MakeOwnFolder(folder)) return {};
    const QString path = folder + QLatin1Char('/') + ToDisplay(name.view());
    if (QFileInfo(path).dir().absolutePath() != QDir(folder).absolutePath()) return {};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    const auto size = static_cast<qint64>(picture.size());
    if (file.write(picture.data(), size) != size || !file.commit()) return {};
    return path;
}

void RemoveHandedFilesOlderThan(std::chrono::hours age) {
    QDir root(HandedFilesFolder());
    if (!root.exists()) return;
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-std::chrono::seconds(age).count());
    for (const QFileInfo& folder : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // A folder's time is the last write of a file into it.
        if (folder.isSymLink() || folder.lastModified().toUTC() >= limit) continue;
        QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

}  // namespace plakaru::platform::qt
