#pragma once

class QWidget;

namespace varnok {

// Makes a window, before it is shown, no larger than the available area
// of its screen (less room for the title bar and frame the window system
// adds) and moves it inside that area. Offices still have 1024 x 768
// screens and 1366 x 768 laptops.
void fitIntoScreen(QWidget *window);

} // namespace varnok
