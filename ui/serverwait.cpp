#include "ui/serverwait.h"

#include "common/messages.h"
#include "ui/messagedialog.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

namespace varnok {

namespace {

// When the box appears, counted from the statement's start.
constexpr int kDialogAfterMs = 1000;

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Swallows what the user does to the program's windows while the wait
// lasts; only the wait box takes input.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget *allowed) : m_allowed(allowed) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const bool closeRequest = event->type() == QEvent::Close && event->spontaneous();
        if (!closeRequest && !isUserInput(event->type()))
            return false;
        return !(m_allowed->isVisible() && belongsToAllowed(watched));
    }

private:
    bool belongsToAllowed(QObject *watched) const {
        if (auto *w = qobject_cast<QWidget *>(watched))
            return w->window() == m_allowed;
        if (auto *win = qobject_cast<QWindow *>(watched))
            return win == m_allowed->windowHandle();
        return false;
    }
    QWidget *m_allowed;
};

} // namespace

bool waitForServer(QWidget *owner, int socket, int waitedMs) {
    TMessageDialog box(owner);
    box.setObjectName(QStringLiteral("cekam"));
    box.Caption = msg::text(msg::Id::ErrorCaption);
    box.Text = msg::text(msg::Id::WaitingForServer);
    box.ButtonCount = 1;
    box.Button1Caption = QStringLiteral("Zrušit");
    box.IconType = TMessageDialog::Icon::Information;
    InputBlocker blocker(&box);

    bool answered = false, cancelled = false;
    QSocketNotifier readable(qintptr(socket), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &box, [&] {
        answered = true;
        readable.setEnabled(false);
    });
    // Any way of closing the box (the button, Esc, its close button)
    // ends the wait.
    QObject::connect(&box, &QDialog::finished, &box, [&] { cancelled = true; });
    bool arrow = false;
    QTimer appear;
    appear.setSingleShot(true);
    QObject::connect(&appear, &QTimer::timeout, &box, [&] {
        // The wait cursor stays over the window, not over the box's button.
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        arrow = true;
        box.Show();
    });
    appear.start(qMax(0, kDialogAfterMs - waitedMs));
    // Not an event loop of its own: one that the application's quit has
    // ended would not start again, and the answer would never be seen.
    while (!answered && !cancelled)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (arrow)
        QGuiApplication::restoreOverrideCursor();
    box.hide();
    return answered;
}

} // namespace varnok
