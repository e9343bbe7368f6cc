#include "chooser/chooserwindow.h"

#include "chooser/searchtext.h"
#include "ui/guard.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace varnok::chooser {

namespace {

enum Column { ColIco, ColName, ColTown, ColYears, ColumnCount };
// The year of a year's line; empty on a company's line.
constexpr int kYearRole = Qt::UserRole;
constexpr int kIcoRole = Qt::UserRole + 1;

} // namespace

ChooserWindow::ChooserWindow(std::function<std::vector<Company>()> loader, Launcher launcher,
                             QWidget *parent)
    : QWidget(parent), m_loader(std::move(loader)), m_launcher(std::move(launcher)) {
    setObjectName(QStringLiteral("Vyber"));
    setWindowTitle(QStringLiteral("Varnok05 - výběr firmy"));
    resize(720, 480);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filtr"));
    m_filter->setPlaceholderText(QStringLiteral("IČO nebo název firmy"));
    m_filter->setClearButtonEnabled(true);
    m_filter->installEventFilter(this);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("firmy"));
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({QStringLiteral("IČO"), QStringLiteral("Název"), QStringLiteral("Obec"),
                             QStringLiteral("Roky")});
    m_list->setRootIsDecorated(true);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    // A double click starts the program; it must not also fold the line.
    m_list->setExpandsOnDoubleClick(false);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(ColIco, 110);
    m_list->setColumnWidth(ColName, 300);
    m_list->setColumnWidth(ColTown, 150);

    auto *hint = new QLabel(
        QStringLiteral("Enter nebo dvojklik otevře firmu (na řádku roku ten rok), F5 načte seznam "
                       "znovu."),
        this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_list, 1);
    layout->addWidget(hint);

    connect(m_filter, &QLineEdit::textChanged, this, &ChooserWindow::applyFilter);
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this] { guarded([this] { startSelected(); }); });
    setFocusProxy(m_filter);
    m_filter->setFocus();

    guarded([this] { reload(); });
}

void ChooserWindow::reload() {
    fill(m_loader());
}

void ChooserWindow::fill(const std::vector<Company> &companies) {
    const QString ico = selectedIco();
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(int(companies.size()));
    for (const Company &c : companies) {
        // Newest year first, in the summary and in the year lines: the
        // clerk usually wants the latest application.
        auto *item =
            new QTreeWidgetItem({c.ico, c.name, c.town, c.years.join(QStringLiteral(", "))});
        item->setData(ColIco, kIcoRole, c.ico);
        for (const QString &y : c.years) {
            auto *year = new QTreeWidgetItem(item, {QString(), QString(), QString(), y});
            year->setData(ColIco, kIcoRole, c.ico);
            year->setData(ColIco, kYearRole, y);
        }
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    applyFilter(m_filter->text());
    for (QTreeWidgetItem *item : std::as_const(items)) {
        if (!ico.isEmpty() && item->text(ColIco) == ico && !item->isHidden()) {
            m_list->setCurrentItem(item);
            break;
        }
    }
}

void ChooserWindow::applyFilter(const QString &text) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        item->setHidden(!matchesFilter(text, item->text(ColIco), item->text(ColName)));
    }
    QTreeWidgetItem *current = m_list->currentItem();
    QTreeWidgetItem *top = current && current->parent() ? current->parent() : current;
    if (!top || top->isHidden())
        selectFirstVisible();
}

void ChooserWindow::selectFirstVisible() {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (!item->isHidden()) {
            m_list->setCurrentItem(item);
            return;
        }
    }
    m_list->setCurrentItem(nullptr);
}

QString ChooserWindow::selectedIco() const {
    const QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->data(ColIco, kIcoRole).toString() : QString();
}

QString ChooserWindow::selectedYear() const {
    const QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->data(ColIco, kYearRole).toString() : QString();
}

void ChooserWindow::startSelected() {
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item || item->isHidden() || (item->parent() && item->parent()->isHidden()))
        return;
    m_launcher.start(selectedIco(), selectedYear());
}

bool ChooserWindow::eventFilter(QObject *watched, QEvent *event) {
    // The filter keeps the focus while the arrows move through the list and
    // Enter starts the line the list shows as current.
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            guarded([this] { startSelected(); });
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QApplication::sendEvent(m_list, event);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // In the filter the side arrows edit the text; with Ctrl they
            // fold and unfold the current company's years.
            if (!(key->modifiers() & Qt::ControlModifier))
                return false;
            QKeyEvent plain(QEvent::KeyPress, key->key(), Qt::NoModifier);
            QApplication::sendEvent(m_list, &plain);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChooserWindow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F5) {
        guarded([this] { reload(); });
        return;
    }
    if (event->key() == Qt::Key_Escape && !m_filter->text().isEmpty()) {
        m_filter->clear();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace varnok::chooser
