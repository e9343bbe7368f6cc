#include "ui/appicon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace varnok {

QIcon applicationIcon() {
    // Drawn here rather than through Qt's SVG image plug-in, which an
    // installation may lack.
    QSvgRenderer svg(QStringLiteral(":/varnok05/varnok05.svg"));
    QIcon icon;
    if (!svg.isValid())
        return icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace varnok
