#pragma once

#include "ui/boundcontrol.h"

#include "common/plaintextedit.h"

namespace varnok {

// Multi-line plain-text memo bound to one column of the open row
// (TDBMemo). Enter starts a new line; Tab moves on. The text is stored
// into the column when the memo is left, as in TDBEdit. Typing beyond
// the column's length is refused with a beep.
class TDBMemo : public BoundControl<PlainTextEdit> {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool columnHolds(const QKeyEvent *event) const;
    void showField();
    void textTyped();

    bool m_showing = false;
};

} // namespace varnok
