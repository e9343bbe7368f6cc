#include "ui/messagedialog.h"

#include "ui/style.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <cmath>
#include <vector>

namespace varnok {

// The dialog's text, wrapped at word boundaries or, for a word longer than
// a line (a long number typed into a field), anywhere; lines beyond the
// height the screen leaves end in an ellipsis. Its width and height stay
// within the limits the dialog sets from the screen before it is shown.
class MessageText : public QLabel {
public:
    using QLabel::QLabel;

    void setLimits(int width, int height) {
        m_maxWidth = qMax(1, width);
        m_maxHeight = qMax(1, height);
        updateGeometry();
    }
    QSize sizeHint() const override { return laidOut(nullptr); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        const QSize size = laidOut(nullptr);
        laidOut(&p, QPoint(0, (height() - size.height()) / 2));
    }

private:
    // Lays the text out within the limits; with a painter, draws it at
    // the offset. Returns the size it takes.
    QSize laidOut(QPainter *painter, QPoint offset = QPoint()) const {
        QString shown = text();
        shown.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(shown, font(), const_cast<MessageText *>(this));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0, widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(m_maxWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = qMax(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        // The lines that fit; the last of them ends in an ellipsis when
        // more text follows.
        int shownLines = 0;
        qreal textHeight = 0;
        while (shownLines < layout.lineCount() &&
               layout.lineAt(shownLines).rect().bottom() <= m_maxHeight) {
            textHeight = layout.lineAt(shownLines).rect().bottom();
            ++shownLines;
        }
        if (shownLines == 0 && layout.lineCount() > 0) {
            shownLines = 1;
            textHeight = layout.lineAt(0).height();
        }
        const bool cut = shownLines < layout.lineCount();
        if (painter) {
            for (int i = 0; i < shownLines; ++i) {
                const QTextLine line = layout.lineAt(i);
                if (cut && i == shownLines - 1) {
                    QString rest = shown.mid(line.textStart());
                    rest.replace(QChar::LineSeparator, u' ');
                    painter->drawText(
                        QPointF(offset) + line.position() + QPointF(0, line.ascent()),
                        fontMetrics().elidedText(rest, Qt::ElideRight, qMin(m_maxWidth, width())));
                } else {
                    line.draw(painter, offset);
                }
            }
        }
        return QSize(qMin(m_maxWidth, int(std::ceil(widest))), int(std::ceil(textHeight)));
    }

    int m_maxWidth = 1 << 20;
    int m_maxHeight = 1 << 20;
};

namespace {

// Room the platform's frame and title bar take around a dialog.
constexpr int kFrameAllowance = 16, kTitleAllowance = 40;

// The dialogs inside ShowModal, innermost last.
std::vector<TMessageDialog *> &shown() {
    static std::vector<TMessageDialog *> dialogs;
    return dialogs;
}

QStyle::StandardPixmap pixmapOf(TMessageDialog::Icon icon) {
    switch (icon) {
    case TMessageDialog::Icon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case TMessageDialog::Icon::Stop:
        return QStyle::SP_MessageBoxCritical;
    case TMessageDialog::Icon::Information:
        return QStyle::SP_MessageBoxInformation;
    case TMessageDialog::Icon::Help:
    case TMessageDialog::Icon::None:
        break;
    }
    return QStyle::SP_MessageBoxQuestion;
}

QPushButton *makeButton(QWidget *parent, const QString &name) {
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumWidth(75);
    return b;
}

} // namespace

TMessageDialog::TMessageDialog(QWidget *owner) : QDialog(owner) {
    setModal(true);
    // The window's colours, also when the owner does not carry them (an
    // error before the window exists, the chooser, the designer).
    applyWindowLook(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_text = new MessageText(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (int n = 1; n <= kMaxButtons; ++n) {
        QPushButton *b = makeButton(this, QStringLiteral("button%1").arg(n));
        connect(b, &QPushButton::clicked, this, [this, n] { press(n); });
        b->installEventFilter(this);
        buttons->addWidget(b);
        m_buttons[size_t(n - 1)] = b;
    }
    m_button1 = m_buttons[0];
    auto *grid = new QGridLayout(this);
    m_grid = grid;
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(14, 14, 14, 12);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(14);
    grid->addWidget(m_icon, 0, 0);
    grid->addWidget(m_text, 0, 1);
    grid->addLayout(buttons, 1, 0, 1, 2);
}

void TMessageDialog::rebuild() {
    setWindowTitle(Caption);
    m_text->setText(Text);
    if (IconType == Icon::None) {
        m_icon->clear();
        m_icon->hide();
    } else {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        m_icon->setPixmap(
            style()->standardIcon(pixmapOf(IconType), nullptr, this).pixmap(size, size));
        m_icon->show();
    }
    const QString captions[kMaxButtons] = {Button1Caption, Button2Caption, Button3Caption};
    for (int n = 0; n < kMaxButtons; ++n) {
        m_buttons[size_t(n)]->setText(captions[n]);
        m_buttons[size_t(n)]->setVisible(n == 0 || n < ButtonCount);
        // Every button is auto-default: the one with the focus is the one
        // Enter presses, so Tab to "zpět" and Enter never chooses button 1.
        m_buttons[size_t(n)]->setAutoDefault(true);
    }
    m_button1->setDefault(true);
    m_button1->setFocus();
}

void TMessageDialog::placeCentred() {
    rebuild();
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The text takes what the screen leaves beside the icon and
        // above the buttons, so the whole box and its buttons stay on it.
        const QRect available = screen->availableGeometry();
        const QMargins m = m_grid->contentsMargins();
        const int iconColumn = m_icon->isVisibleTo(this)
                                   ? m_icon->sizeHint().width() + m_grid->horizontalSpacing()
                                   : 0;
        const int buttonsRow = m_button1->sizeHint().height() + m_grid->verticalSpacing();
        m_text->setLimits(available.width() * 5 / 8 - iconColumn - m.left() - m.right(),
                          available.height() - kTitleAllowance - kFrameAllowance - buttonsRow -
                              m.top() - m.bottom());
    }
    adjustSize();
    if (screen)
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
    m_result = escapeResult();
}

int TMessageDialog::escapeResult() const {
    return qBound(1, ButtonCount, kMaxButtons) == 3 ? 3 : 2;
}

void TMessageDialog::Show() {
    placeCentred();
    setWindowModality(Qt::ApplicationModal);
    show();
}

int TMessageDialog::ShowModal() {
    placeCentred();
    shown().push_back(this);
    struct Pop {
        ~Pop() { shown().pop_back(); }
    } pop;
    exec();
    return m_result;
}

TMessageDialog *TMessageDialog::active() {
    return shown().empty() ? nullptr : shown().back();
}

void TMessageDialog::press(int button) {
    m_result =
        button >= 1 && button <= qBound(2, ButtonCount, kMaxButtons) ? button : escapeResult();
    done(m_result);
}

int TMessageDialog::indexOf(QObject *button) const {
    for (int n = 0; n < kMaxButtons; ++n)
        if (m_buttons[size_t(n)] == button)
            return n + 1;
    return 0;
}

bool TMessageDialog::eventFilter(QObject *watched, QEvent *event) {
    const int pressed = indexOf(watched);
    if (event->type() != QEvent::KeyPress || pressed == 0)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QDialog::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The focused button, chosen at once (a space no longer waits for
        // its release).
        press(pressed);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        // Arrows walk the buttons like Tab, round; with one button they stay.
        const int shown = qBound(1, ButtonCount, kMaxButtons);
        const bool back = key->key() == Qt::Key_Left || key->key() == Qt::Key_Up;
        const int next = (pressed - 1 + (back ? shown - 1 : 1)) % shown;
        m_buttons[size_t(next)]->setFocus(Qt::TabFocusReason);
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

QPushButton *TMessageDialog::button(int n) const {
    return n >= 1 && n <= kMaxButtons ? m_buttons[size_t(n - 1)] : nullptr;
}

QString TMessageDialog::shownText() const {
    return m_text->text();
}

} // namespace varnok
