#pragma once

#include <QIcon>

namespace varnok {

// The program's icon (resources/varnok05.svg, built into the program) in
// the sizes a title bar and a task bar ask for; the desktop entry uses the
// same drawing.
QIcon applicationIcon();

} // namespace varnok
