#pragma once

// A picture of a shown window for tests of what it really draws, read at
// points given in the coordinates of its widgets.

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace varnok::test {

inline std::string colourName(const QColor &c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

// A picture of a shown top-level window, read in the window's coordinates.
class Picture {
public:
    explicit Picture(QWidget *window) : m_window(window) {
        const QPixmap shot = window->grab();
        m_ratio = shot.devicePixelRatio();
        m_image = shot.toImage().convertToFormat(QImage::Format_RGB32);
    }
    QColor at(const QWidget *w, QPoint local) const {
        const QPoint p = w->mapTo(m_window, local) * m_ratio;
        return m_image.pixelColor(p);
    }
    // The first point of w, row by row from its top left, where w itself
    // is the topmost widget: none of its children nor a later sibling
    // covers it. Null when there is none.
    std::optional<QPoint> ownPoint(const QWidget *w, QRect area = QRect()) const {
        if (area.isNull())
            area = w->rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (topmost(w->mapTo(m_window, QPoint(x, y))) == w)
                    return QPoint(x, y);
        return std::nullopt;
    }
    // The colour drawn at w's own point.
    QColor own(const QWidget *w, QRect area = QRect()) const {
        const std::optional<QPoint> p = ownPoint(w, area);
        EXPECT_TRUE(p) << w->objectName().toStdString() << " is covered everywhere";
        return p ? at(w, *p) : QColor();
    }
    // The darkest colour drawn inside w's rectangle (the ink of its text)
    // and the commonest one (its background).
    QColor darkest(const QWidget *w, QRect area = QRect()) const {
        QColor best(Qt::white);
        visit(w, area, [&](const QColor &c) {
            if (c.red() + c.green() + c.blue() < best.red() + best.green() + best.blue())
                best = c;
        });
        return best;
    }
    QColor commonest(const QWidget *w, QRect area = QRect()) const {
        std::map<QRgb, int> count;
        visit(w, area, [&](const QColor &c) { ++count[c.rgb()]; });
        auto best = count.begin();
        for (auto i = count.begin(); i != count.end(); ++i)
            if (i->second > best->second)
                best = i;
        return best == count.end() ? QColor() : QColor(best->first);
    }

private:
    const QWidget *topmost(QPoint p) const {
        const QWidget *child = m_window->childAt(p);
        return child ? child : m_window;
    }
    void visit(const QWidget *w, QRect area, const std::function<void(const QColor &)> &f) const {
        if (area.isNull())
            area = w->rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                f(at(w, QPoint(x, y)));
    }
    QWidget *m_window;
    QImage m_image;
    qreal m_ratio = 1;
};

// Text ink: antialiasing leaves the darkest pixel of a small text a mix of
// the pen and the background; the mix is the same in every channel for
// text of the pen's colour.
inline ::testing::AssertionResult inkOf(const QColor &drawn, const QColor &pen,
                                        const QColor &background) {
    const int d[3][3] = {{drawn.red(), pen.red(), background.red()},
                         {drawn.green(), pen.green(), background.green()},
                         {drawn.blue(), pen.blue(), background.blue()}};
    double low = 2, high = -1;
    for (const auto &c : d) {
        if (qAbs(c[2] - c[1]) < 40) {
            if (qAbs(c[0] - c[1]) > 24)
                return ::testing::AssertionFailure()
                       << "ink " << colourName(drawn) << ", pen " << colourName(pen);
            continue;
        }
        const double share = double(c[2] - c[0]) / (c[2] - c[1]);
        low = qMin(low, share);
        high = qMax(high, share);
    }
    if (low >= 0.6 && high <= 1.15 && high - low <= 0.15)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ink " << colourName(drawn) << ", pen "
                                         << colourName(pen) << " on " << colourName(background);
}

#define EXPECT_COLOUR(drawn, expected, what)                                                       \
    EXPECT_EQ(::varnok::test::colourName(drawn), ::varnok::test::colourName(expected)) << what

} // namespace varnok::test
