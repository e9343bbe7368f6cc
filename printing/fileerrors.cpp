#include "printing/fileerrors.h"

#include "common/sharedfile.h"

#include <QDir>

namespace varnok::report {

Error cannotOpenFile(const QString &path, const QString &reason) {
    return Error(
        QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

Error cannotCreateFile(const QString &path, const QString &reason) {
    return Error(QStringLiteral("Cannot create file \"%1\". %2")
                     .arg(QDir::toNativeSeparators(path), reason));
}

void writeFileReplacing(const QString &path, const QByteArray &bytes) {
    const QString reason = writeSharedFile(path, bytes);
    if (!reason.isEmpty())
        throw cannotCreateFile(path, reason);
}

} // namespace varnok::report
