/*
 * Pushes or pops the application's wait override cursor; on the xcb platform it flushes the
 * request at once so the display changes while the thread stays blocked.
 */
#include "app/busycursor.h"

#include <QCursor>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace varnok {

void showBusyCursor(bool busy) {
    if (!qGuiApp)
        return;
    if (!busy) {
        // This pops one override, so each true call needs one false call to undo it.
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t *c = x11->connection())
            xcb_flush(c);
}

} // namespace varnok
