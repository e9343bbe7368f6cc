/*
 * Implements the multi-line bound memo: the column's CRLF breaks become LF for the editor and turn
 * back into CRLF whenever the text is checked or stored. showField() fills the editor from the
 * link on refresh, with m_showing set so that the textChanged it causes is not taken for typing.
 * Each key that would add text is checked against the column as it would be stored, and the text
 * is committed when the focus leaves.
 */
#include "ui/dbmemo.h"

#include "records/query.h"

#include <QApplication>
#include <QTextCursor>

namespace varnok {

namespace {
// The notes keep Windows line breaks in the row, as they always had.
QString fromColumn(QString text) {
    // "a\r\nb" from the column shows as "a\nb".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString toColumn(QString text) {
    // Every LF, typed or shown, goes back as CRLF.
    return text.replace(u'\n', QStringLiteral("\r\n"));
}
} // namespace

TDBMemo::TDBMemo(QWidget *parent) : BoundControl<PlainTextEdit>(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(&link(), &FieldLink::refresh, this, &TDBMemo::showField);
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::textTyped);
    showField();
}

void TDBMemo::showField() {
    setReadOnly(!link().canModify());
    // A text the user changed is not overwritten.
    if (link().modified())
        return;
    const QString value = fromColumn(link().text());
    if (value == toPlainText())
        return;
    m_showing = true;
    setPlainText(value);
    m_showing = false;
}

void TDBMemo::textTyped() {
    if (!m_showing)
        link().userEdited();
}

void TDBMemo::keyPressEvent(QKeyEvent *event) {
    if (cancelOnEscape(event))
        return;
    if (!columnHolds(event)) {
        QApplication::beep();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool TDBMemo::columnHolds(const QKeyEvent *event) const {
    const ZField *f = link().field();
    // Without a field, in a read-only memo or for a shortcut there is nothing to check.
    if (!f || isReadOnly() ||
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    QString typed = event->text();
    // Enter would insert a line break, so it is checked as one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        typed = QStringLiteral("\n");
    else if (typed.isEmpty() || !typed.at(0).isPrint())
        return true;
    QString after = toPlainText();
    const QTextCursor c = textCursor();
    // An empty selection makes this an insert at the cursor: "ab" with the cursor after "a" and
    // Enter gives "a\nb", stored as "a\r\nb", four characters.
    after.replace(c.selectionStart(), c.selectionEnd() - c.selectionStart(), typed);
    // A line break takes two characters in the column.
    return f->holds(toColumn(after));
}

void TDBMemo::focusOutEvent(QFocusEvent *event) {
    QPlainTextEdit::focusOutEvent(event);
    if (leavesControl(event))
        commitOnLeave(toColumn(toPlainText()));
}

} // namespace varnok
