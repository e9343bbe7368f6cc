#include "ui/appicon.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

namespace varnok {

QIcon applicationIcon() {
    // Rendered from resources/varnok05.svg when the program was built
    // (ui/iconrender.cpp): drawing the SVG here cost a tenth of the
    // start-up, and Qt's SVG image plug-in may be missing from an
    // installation.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QFile file(QStringLiteral(":/varnok05/varnok05-%1.argb").arg(size));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray pixels = file.readAll();
        if (pixels.size() != qsizetype(size) * size * 4)
            continue;
        const QImage image(reinterpret_cast<const uchar *>(pixels.constData()), size, size,
                           QImage::Format_ARGB32_Premultiplied);
        // A copy: the image only borrows the bytes read.
        icon.addPixmap(QPixmap::fromImage(image.copy()));
    }
    return icon;
}

} // namespace varnok
