/*
 * Implements the single-line bound edit: showField() mirrors the link's column each time the link
 * emits refresh, keys are filtered one by one in keyPressEvent through acceptsCharacter() and
 * columnHolds(), and textEdited tells the link the user changed the text. Leaving the control
 * stores the text through commitOnLeave() and only then emits exited(). Alignment is worked out
 * again at every change of focus.
 */
#include "ui/dbedit.h"

#include "common/formatsettings.h"
#include "records/query.h"

#include <QApplication>

namespace varnok {

TDBEdit::TDBEdit(QWidget *parent) : BoundControl<QLineEdit>(parent) {
    setFrame(false);
    connect(&link(), &FieldLink::refresh, this, &TDBEdit::showField);
    connect(this, &QLineEdit::textEdited, &link(), &FieldLink::userEdited);
    // Filled once here, before the first refresh arrives.
    showField();
}

void TDBEdit::setTabStop(bool tabStop) {
    // StrongFocus includes tab focus and ClickFocus does not; tabStop() reads that TabFocus bit
    // back.
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TDBEdit::tabStop() const {
    return (focusPolicy() & Qt::TabFocus) != 0;
}

bool TDBEdit::acceptsCharacter(QChar c) const {
    const ZField *f = link().field();
    if (!f)
        return true;
    // Only the character's kind is checked here, not where it stands; the whole text is judged by
    // the column in columnHolds().
    const bool digitOrSign = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
    switch (f->kind()) {
    case ZField::Kind::Integer:
        return digitOrSign;
    case ZField::Kind::Float:
        // Floats also take an exponent letter and the separator that decimalSeparator() gives.
        return digitOrSign || c == u'E' || c == u'e' || c == decimalSeparator();
    case ZField::Kind::Date:
        // Dates take digits and dots only, no sign.
        return (c >= u'0' && c <= u'9') || c == u'.';
    default:
        return true;
    }
}

bool TDBEdit::columnHolds(const QString &typed) const {
    const ZField *f = link().field();
    if (!f)
        return true;
    // The text as it would be after the key: a selection is replaced, otherwise the key goes in at
    // the cursor; "12.5" with the cursor at the end and "6" typed gives "12.56" for holds().
    QString after = text();
    if (hasSelectedText())
        after.replace(selectionStart(), selectedText().size(), typed);
    else
        after.insert(cursorPosition(), typed);
    return f->holds(after);
}

void TDBEdit::showField() {
    setReadOnly(!link().canModify());
    // A text the user changed is kept; only the read-only state and alignment follow the column.
    if (!link().modified()) {
        const QString value = link().text();
        // Compared first so that an unchanged value does not reset the cursor and undo history
        // through setText().
        if (value != text())
            setText(value);
        if (hasFocus())
            selectAll();
        else
            home(false); // the start of a long text is what shows
    }
    updateAlignment();
}

void TDBEdit::updateAlignment() {
    setAlignment(link().isNumeric() && !hasFocus() ? Qt::AlignRight | Qt::AlignVCenter
                                                   : Qt::AlignLeft | Qt::AlignVCenter);
}

void TDBEdit::keyPressEvent(QKeyEvent *event) {
    if (cancelOnEscape(event))
        return;
    // Shortcuts (Ctrl+A, Ctrl+V, ...) are not typing.
    const bool shortcut =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString typed = event->text();
    // Only printable keys are checked, by their first character; Backspace, arrows and shortcuts
    // pass through.
    if (!shortcut && !typed.isEmpty() && typed.at(0).isPrint() &&
        (!acceptsCharacter(typed.at(0)) || !columnHolds(typed))) {
        QApplication::beep();
        // Accepted so the refused key goes no further.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    updateAlignment();
}

void TDBEdit::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    // leavesControl() decides whether the focus went to another control; leave() stores the text
    // and may put the focus back.
    if (leavesControl(event))
        leave();
    updateAlignment();
}

bool TDBEdit::leave() {
    // A text that could not be stored emits no exited().
    if (!commitOnLeave(text()))
        return false;
    // Without an open row there is nothing to recompute.
    if (link().active())
        emit exited(this);
    return true;
}

void TDBEdit::mouseDoubleClickEvent(QMouseEvent *event) {
    QLineEdit::mouseDoubleClickEvent(event);
    if (link().active())
        emit doubleClicked(this);
}

} // namespace varnok
