#pragma once

#include <QByteArray>
#include <QString>

namespace varnok {

// Writes a whole file that the clerks of an office share (the window
// state, the template, zadost.pdf beside the program). Returns an empty
// string, or the system's reason why the file could not be written.
//
// Normally a temporary file in the same directory replaces the target only
// once everything is written, so a failure leaves the old file as it was.
// A new file in a directory the group may write into is made writable for
// the group too, so the next clerk can replace it.
//
// The installed program directory belongs to root and takes no new file:
// only the files the program writes there exist, writable for the group.
// Such a file is rewritten in place, its room reserved first, so a full
// disk leaves it as it was.
QString writeSharedFile(const QString &path, const QByteArray &bytes);

} // namespace varnok
