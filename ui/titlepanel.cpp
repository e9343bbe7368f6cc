/*
 * Paints the label's text itself, cut in the middle to the contents width so that both ends stay
 * visible.
 */
#include "ui/titlepanel.h"

#include <QPainter>
#include <QStyle>

namespace varnok {

void TitlePanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace varnok
