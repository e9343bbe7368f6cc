#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace varnok {

// The look of the window and its dialogs, kept in one place.
namespace look {
inline const QColor kCaption(16, 50, 150);      // labels and group captions
inline const QColor kBackground(208, 218, 249); // window and labels
inline const QColor kTitle(0, 0, 128);          // the title panel
} // namespace look

// Tahoma 8 pt; where Tahoma is not installed a plain sans font of similar
// width stands in.
QFont windowFont();
// The look of the main window and its dialogs: the window's style and
// palette, which its controls and dialogs inherit.
void applyWindowLook(QWidget *window);
// Field controls (TDBEdit, TDBMemo) in their colours; read-only fields
// are shaded.
void applyFieldLook(QWidget *field, bool readOnly);

} // namespace varnok
