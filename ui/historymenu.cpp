#include "ui/historymenu.h"

#include "ui/dbedit.h"
#include "ui/dbmemo.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>

namespace varnok {

HistoryAccess::HistoryAccess(QWidget *window, std::function<void(const QString &)> show)
    : QObject(window), m_show(std::move(show)) {
    for (QWidget *w : window->findChildren<QWidget *>())
        if (!columnOf(w).isEmpty())
            w->installEventFilter(this);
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
    if (event->type() != QEvent::ContextMenu)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction *history = menu->addAction(QStringLiteral("Historie pole…"));
    history->setObjectName(QStringLiteral("historiePole"));
    connect(history, &QAction::triggered, this, [this, column] { m_show(column); });
    menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
    return true;
}

} // namespace varnok
