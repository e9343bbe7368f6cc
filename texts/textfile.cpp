/*
 * Finds, reads and applies the caption file: captionFilePath picks the file, readTextLines turns
 * its bytes into lines, and applyCaptions hands one ';'-separated field of chosen lines to each
 * target. captionField supplies that field number from the print language, so the three calls are
 * made in that order.
 */
#include "texts/textfile.h"

#include "common/codepage.h"
#include "common/error.h"
#include "common/messages.h"
#include "texts/splitfield.h"

#include <QFile>
#include <QFileInfo>

namespace varnok {

// The bare name is relative and checked against the current directory; only when it is absent
// there is programDir prepended.
QString captionFilePath(const QString &programDir) {
    const QString bare = QStringLiteral("texty.txt");
    if (QFileInfo::exists(bare))
        return bare;
    return programDir + bare;
}

QStringList readTextLines(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(msg::explained(
            msg::format(msg::Id::CannotOpenFile, {QFileInfo(fileName).absoluteFilePath()}),
            msg::format(msg::Id::CannotOpenFileOriginal,
                        {QFileInfo(fileName).absoluteFilePath(), file.errorString()})));
    QByteArray bytes = file.readAll();
    // Everything from the first NUL on is dropped before decoding.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = cp1250::decode(bytes);

    QStringList lines;
    QString current;
    // Each CR, LF or CR LF ends a line, so "a\r\nb" gives ["a","b"] and "a\n\nb" gives
    // ["a","","b"].
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << current;
            current.clear();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    // The end of the file ends the last line; a final break adds none.
    if (!current.isEmpty())
        lines << current;
    return lines;
}

int captionField(const QString &language) {
    return language == QStringLiteral("cj") ? 1 : 2;
}

void applyCaptions(const QStringList &lines, int field, const std::vector<CaptionTarget> &targets) {
    for (const CaptionTarget &target : targets) {
        if (target.first <= 0)
            continue;
        const int index = target.first - 1;
        // The message shows the tag, while its original form shows the zero-based index.
        if (index >= lines.size())
            throw Error(msg::explained(
                msg::format(msg::Id::CaptionLineMissing, {QString::number(index + 1)}),
                msg::format(msg::Id::CaptionLineMissingOriginal, {QString::number(index)})));
        target.second(SplitField(lines.at(index), u';', field));
    }
}

} // namespace varnok
