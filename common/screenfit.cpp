#include "common/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace varnok {

namespace {

// The frame a window system adds around a window that has none yet: a
// title bar above, a thin border elsewhere.
constexpr int kFrameTop = 32, kFrameSide = 6;

} // namespace

void fitIntoScreen(QWidget *window) {
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QMargins frame(kFrameSide, kFrameTop, kFrameSide, kFrameSide);
    if (window->isVisible()) {
        const QRect outer = window->frameGeometry(), inner = window->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    const QRect room = area.marginsRemoved(frame);
    const QSize size(std::min(window->width(), room.width()),
                     std::min(window->height(), room.height()));
    if (size != window->size())
        window->resize(size);
    // Only a window that has a place of its own is moved; the others are
    // placed by the window system (or centred by their dialog) when shown.
    if (window->testAttribute(Qt::WA_Moved)) {
        const int x = std::clamp(window->x(), room.left(), room.right() + 1 - size.width());
        const int y = std::clamp(window->y(), room.top(), room.bottom() + 1 - size.height());
        window->move(x, y);
    }
}

} // namespace varnok
