/*
 * Builds the file errors the user sees: a short message with the path in native separators,
 * explained by a second message that adds the system's reason. writeFileReplacing turns a failed
 * writeSharedFile into such an error.
 */
#include "printing/fileerrors.h"

#include "common/messages.h"
#include "common/sharedfile.h"

#include <QDir>

namespace varnok::report {

Error cannotOpenFile(const QString &path, const QString &reason) {
    const QString shown = QDir::toNativeSeparators(path);
    return Error(msg::explained(msg::format(msg::Id::CannotOpenFile, {shown}),
                                msg::format(msg::Id::CannotOpenFileOriginal, {shown, reason})));
}

Error cannotCreateFile(const QString &path, const QString &reason) {
    const QString shown = QDir::toNativeSeparators(path);
    return Error(msg::explained(msg::format(msg::Id::CannotCreateFile, {shown}),
                                msg::format(msg::Id::CannotCreateFileOriginal, {shown, reason})));
}

// writeSharedFile returns an empty reason on success and the system's reason on failure.
void writeFileReplacing(const QString &path, const QByteArray &bytes) {
    const QString reason = writeSharedFile(path, bytes);
    if (!reason.isEmpty())
        throw cannotCreateFile(path, reason);
}

} // namespace varnok::report
