/*
 * A proxy style that paints line edits and plain text edits with a flat one-pixel border, push
 * buttons as rounded gradient bevels and group boxes as rounded frames broken by a bold caption,
 * passing every other element to the base style. The group box painting takes its frame and
 * caption rectangles from subControlRect, so both methods rely on the same layout constants.
 * Measuring and painting share captionFont, so the measured caption width fits the drawn text.
 * pixelMetric reports a one-pixel frame for plain text edits to match the border fieldBorder
 * draws.
 */
#include "ui/windowstyle.h"

#include "ui/style.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOption>

namespace varnok {

namespace {

const QColor kBorder(0x7f, 0x9d, 0xb9);
const QColor kButtonBorder(0x6f, 0x86, 0xc0);
// The caption is centred vertically on the frame's top line at this offset.
constexpr int kGroupTop = 8;       // the frame starts below half the caption
constexpr int kGroupPadding = 4;   // between the frame and the contents
constexpr int kGroupCaptionX = 10; // the caption's left edge
constexpr int kCaptionPadding = 2;

// Falls back to windowFont() when no widget is given.
QFont captionFont(const QWidget *widget) {
    QFont f = widget ? widget->font() : windowFont();
    f.setBold(true);
    return f;
}

// A one-pixel border in the colour of the state: the caption colour with
// the focus.
void fieldBorder(QPainter *p, const QRect &r, bool focus) {
    p->save();
    p->setPen(focus ? look::kCaption : kBorder);
    p->setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one keeps the one-pixel outline inside the widget's rectangle.
    p->drawRect(r.adjusted(0, 0, -1, -1));
    p->restore();
}

} // namespace

WindowStyle::WindowStyle() : QProxyStyle() {}

void WindowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                QPainter *painter, const QWidget *widget) const {
    // Line edits take their focus from the option state, while plain text edits below ask the
    // widget itself.
    const bool focus = option->state & State_HasFocus;
    if (element == PE_PanelLineEdit && qobject_cast<const QLineEdit *>(widget)) {
        // The base panel is skipped entirely, so the background must be filled here before the
        // border.
        painter->fillRect(option->rect, option->palette.base());
        fieldBorder(painter, option->rect, focus);
        return;
    }
    if ((element == PE_Frame || element == PE_FrameLineEdit) && widget &&
        qobject_cast<const QPlainTextEdit *>(widget)) {
        fieldBorder(painter, option->rect, widget->hasFocus());
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void WindowStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const {
    if (element == CE_PushButtonBevel && qobject_cast<const QPushButton *>(widget)) {
        const auto *b = qstyleoption_cast<const QStyleOptionButton *>(option);
        // A half-pixel inset puts the antialiased one-pixel pen on pixel centres.
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QBrush fill;
        // A pressed or checked button gets a flat fill; otherwise a vertical gradient runs from
        // white to blue, lighter under the mouse.
        if (option->state & (State_Sunken | State_On)) {
            fill = QColor(0xb4, 0xc4, 0xee);
        } else {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, option->state & State_MouseOver ? QColor(0xe3, 0xea, 0xfc)
                                                            : QColor(0xc9, 0xd5, 0xf5));
            fill = g;
        }
        // The default button keeps the caption-coloured border even without focus; b is null if
        // the option is not a button option.
        const bool marked = (option->state & State_HasFocus) ||
                            (b && (b->features & QStyleOptionButton::DefaultButton));
        painter->setPen(marked ? look::kCaption : kButtonBorder);
        painter->setBrush(fill);
        painter->drawRoundedRect(r, 3, 3);
        painter->restore();
        return;
    }
    // The border above says where the focus is.
    if (element == CE_FocusFrame)
        return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

void WindowStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     QPainter *painter, const QWidget *widget) const {
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    const QRect label = subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
    // The frame's line stops at the caption.
    if (!box->text.isEmpty())
        painter->setClipRegion(QRegion(option->rect).subtracted(label));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(kBorder);
    painter->setBrush(Qt::NoBrush);
    const QRect frame = subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget);
    // For an option rectangle of (0,0,200,100) the frame is (0,8,200,92).
    painter->drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    // The caption lies inside the region cut out of the clip, so clipping must end before the text
    // is drawn.
    painter->setClipping(false);
    if (!box->text.isEmpty()) {
        painter->setFont(captionFont(widget));
        painter->setPen(look::kCaption);
        // The inset matches the 2 * kCaptionPadding added to the label width.
        painter->drawText(label.adjusted(kCaptionPadding, 0, -kCaptionPadding, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, box->text);
    }
    painter->restore();
}

QRect WindowStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                  SubControl subControl, const QWidget *widget) const {
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !box)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect r = option->rect;
    switch (subControl) {
    case SC_GroupBoxFrame:
        return r.adjusted(0, kGroupTop, 0, 0);
    case SC_GroupBoxContents:
        // One pixel clears the border; for (0,0,200,100) the contents become x 1 to 198, y 13 to
        // 98.
        return r.adjusted(1, kGroupTop + 1 + kGroupPadding, -1, -1);
    case SC_GroupBoxLabel: {
        const QFontMetrics fm(captionFont(widget));
        const int width =
            box->text.isEmpty() ? 0 : fm.horizontalAdvance(box->text) + 2 * kCaptionPadding;
        // With a font height of 14 the label spans y+1 to y+14, centred on the frame line at y+8,
        // starting 10 pixels right of the left edge.
        return QRect(r.x() + kGroupCaptionX, r.y() + kGroupTop - fm.height() / 2, width,
                     fm.height());
    }
    default:
        // Other group box sub-controls, such as the check box, get an empty rectangle.
        return QRect();
    }
}

int WindowStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                             const QWidget *widget) const {
    // The notes' frame is their one-pixel border.
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QPlainTextEdit *>(widget))
        return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

} // namespace varnok
