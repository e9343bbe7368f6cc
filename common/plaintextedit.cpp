/*
 * Guards paste and drop in the editor: data with no formats at all is refused before Qt's own
 * check, and text is inserted only when that check passes.
 */
#include "common/plaintextedit.h"

#include <QMimeData>

namespace varnok {

bool PlainTextEdit::canInsertFromMimeData(const QMimeData *source) const {
    return source && !source->formats().isEmpty() && QPlainTextEdit::canInsertFromMimeData(source);
}

void PlainTextEdit::insertFromMimeData(const QMimeData *source) {
    if (canInsertFromMimeData(source))
        QPlainTextEdit::insertFromMimeData(source);
}

} // namespace varnok
