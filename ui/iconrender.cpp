// Build tool: renders resources/varnok05.svg into the sizes the program's
// window icon carries, as raw premultiplied ARGB32 pixels of this machine's
// byte order, so that a start neither draws the SVG (text and all) nor
// decodes an image file.
//
//   varnok_iconrender <svg> <output dir> <size>...
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: varnok_iconrender <svg> <output dir> <size>...\n");
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "varnok_iconrender: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QDir().mkpath(args.at(2));
    for (const QString &s : args.mid(3)) {
        const int size = s.toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        const QString out = args.at(2) + QStringLiteral("/varnok05-%1.argb").arg(size);
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()) !=
                image.sizeInBytes()) {
            std::fprintf(stderr, "varnok_iconrender: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
