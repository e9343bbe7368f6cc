#pragma once

#include <QString>

class QWidget;

namespace varnok {

// A message box made when needed and owned by the window: caption
// "Varnok05", one button "OK", the stop icon. Returns the box's result:
// 1 for "OK", 2 for Esc or closing.
int showStopMessage(QWidget *owner, const QString &text);

// The same box with the information icon, for an outcome that is no
// failure.
int showInformationMessage(QWidget *owner, const QString &text);

} // namespace varnok
