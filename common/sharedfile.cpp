#include "common/sharedfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace varnok {

namespace {

bool mayWrite(const QString &path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

QString inPlace(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // ReadWrite: WriteOnly would cut the file before the room is known.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return file.errorString();
    if (bytes.size() > file.size()) {
        const int rc = ::posix_fallocate(file.handle(), 0, bytes.size());
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL)
            return QString::fromLocal8Bit(std::strerror(rc));
    }
    if (file.write(bytes) != bytes.size() || !file.resize(bytes.size()) || !file.flush())
        return file.errorString();
    if (::fsync(file.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

} // namespace

QString writeSharedFile(const QString &path, const QByteArray &bytes) {
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    if (info.isFile() && !mayWrite(dir) && mayWrite(path))
        return inPlace(path, bytes);

    QSaveFile file(path);
    // No fallback to writing the target in place: that would destroy the
    // old file when the directory does not take a temporary one.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A replaced file keeps its permissions (QSaveFile copies them); a new
    // one in a shared directory is the group's as much as the writer's.
    if (!info.exists() && (QFileInfo(dir).permissions() & QFileDevice::WriteGroup))
        file.setPermissions(file.permissions() | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

} // namespace varnok
