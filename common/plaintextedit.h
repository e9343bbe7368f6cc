#pragma once

#include <QPlainTextEdit>

namespace varnok {

// The plain-text editor of every multi-line text in the program (notes,
// the designer's text dialog, the e-mail body). A paste with nothing
// usable on the clipboard does nothing: Qt 6.4's own paste reads the first
// format of clipboard data that has none, as when no program owns the X
// clipboard, and the program would crash with the user's edits.
class PlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};

} // namespace varnok
