/*
 * Gives a window's bound edits and memos a way to open a field's history. The constructor filters
 * events on those fields and on the window itself, and adds a window-wide Ctrl+H shortcut. The
 * filter takes Ctrl+H before a field can consume it and adds an item to a field's standard context
 * menu. Every path ends in the stored callback, with a column from columnOf that is empty for a
 * widget that is not a bound field.
 */
#include "ui/historymenu.h"

#include "ui/dbedit.h"
#include "ui/dbmemo.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>

namespace varnok {

HistoryAccess::HistoryAccess(QWidget *window, std::function<void(const QString &)> show)
    : QObject(window), m_show(std::move(show)) {
    // Only widgets that are already children when the constructor runs get the filter; a field
    // created later gets no menu item and no early Ctrl+H handling.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (!columnOf(w).isEmpty())
            w->installEventFilter(this);
    // A key no widget took on its way up reaches the window.
    window->installEventFilter(this);
    auto *key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), window);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this,
            [this] { m_show(columnOf(QApplication::focusWidget())); });
}

QString HistoryAccess::columnOf(const QWidget *widget) {
    if (const auto *edit = qobject_cast<const TDBEdit *>(widget))
        return edit->dataField();
    if (const auto *memo = dynamic_cast<const TDBMemo *>(widget))
        return memo->dataField();
    return QString();
}

bool HistoryAccess::eventFilter(QObject *watched, QEvent *event) {
    auto *widget = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::KeyPress) {
        // A field that takes Ctrl+H for itself never lets the window's
        // shortcut see it: the key is taken here first.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_H || key->modifiers() != Qt::ControlModifier)
            return false;
        // When the key reaches the window itself, the field named is the one holding focus, not
        // the window.
        m_show(columnOf(watched == parent() ? QApplication::focusWidget() : widget));
        return true;
    }
    if (event->type() != QEvent::ContextMenu)
        return false;
    const QString column = columnOf(widget);
    if (column.isEmpty())
        return false;
    QMenu *menu = nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        menu = edit->createStandardContextMenu();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        menu = memo->createStandardContextMenu();
    if (!menu)
        return false;
    // The menu deletes itself once closed, because popup returns at once and nothing else keeps
    // the pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction *history = menu->addAction(QStringLiteral("Historie pole…"));
    history->setObjectName(QStringLiteral("historiePole"));
    connect(history, &QAction::triggered, this, [this, column] { m_show(column); });
    menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
    return true;
}

} // namespace varnok
