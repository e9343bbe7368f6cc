#include "chooser/chooserwindow.h"

#include "common/screenfit.h"

#include "chooser/searchtext.h"
#include "ui/guard.h"
#include "ui/style.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace varnok::chooser {

namespace {

enum Column { ColIco, ColName, ColPost, ColYears, ColChanged, ColumnCount };
// The year of a year's line; empty on a company's line.
constexpr int kYearRole = Qt::UserRole;
constexpr int kIcoRole = Qt::UserRole + 1;
// The index of a company's line in m_lines.
constexpr int kLineRole = Qt::UserRole + 2;

} // namespace

ChooserWindow::ChooserWindow(std::function<std::vector<Company>()> loader, Launcher launcher,
                             QWidget *parent)
    : QWidget(parent), m_loader(std::move(loader)), m_launcher(std::move(launcher)) {
    setObjectName(QStringLiteral("Vyber"));
    setWindowTitle(QStringLiteral("Varnok05 - výběr firmy"));
    // Wide enough for every column, the last change included, on a
    // 1024 pixels wide screen.
    resize(960, 480);
    fitIntoScreen(this);
    // The main window's colours; its error boxes take them too.
    applyWindowLook(this);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filtr"));
    m_filter->setPlaceholderText(QStringLiteral("IČO nebo název firmy"));
    m_filter->setClearButtonEnabled(true);
    m_filter->installEventFilter(this);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("firmy"));
    m_list->setColumnCount(ColumnCount);
    // Named as the main window names the same column (`posta`).
    m_list->setHeaderLabels({QStringLiteral("IČO"), QStringLiteral("Název"),
                             QStringLiteral("Pošta"), QStringLiteral("Roky"),
                             QStringLiteral("Poslední změna")});
    m_list->setRootIsDecorated(true);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    // A double click starts the program; it must not also fold the line.
    m_list->setExpandsOnDoubleClick(false);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(ColIco, 110);
    m_list->setColumnWidth(ColName, 300);
    m_list->setColumnWidth(ColPost, 150);
    m_list->setColumnWidth(ColYears, 150);

    auto *hint = new QLabel(
        QStringLiteral("Enter nebo dvojklik otevře firmu (na řádku roku ten rok), F5 načte seznam "
                       "znovu."),
        this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_list, 1);
    layout->addWidget(hint);

    connect(m_filter, &QLineEdit::textChanged, this, &ChooserWindow::applyFilter);
    connect(m_list, &QTreeWidget::itemExpanded, this, &ChooserWindow::addYearLines);
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this] { guarded([this] { startSelected(); }); });
    setFocusProxy(m_filter);
    m_filter->setFocus();

    guarded([this] { reload(); });
}

ChooserWindow::~ChooserWindow() {
    clearLines();
}

void ChooserWindow::reload() {
    fill(m_loader());
}

void ChooserWindow::fill(const std::vector<Company> &companies) {
    const QString ico = selectedIco();
    clearLines();
    m_lines.reserve(companies.size());
    for (const Company &c : companies) {
        // Newest year first, in the summary and in the year lines: the
        // clerk usually wants the latest application.
        auto *item = new QTreeWidgetItem(
            {c.ico, c.name, c.posta, c.years.join(QStringLiteral(", ")), c.lastChange});
        item->setData(ColIco, kIcoRole, c.ico);
        item->setData(ColIco, kLineRole, int(m_lines.size()));
        item->setChildIndicatorPolicy(c.years.isEmpty() ? QTreeWidgetItem::DontShowIndicator
                                                        : QTreeWidgetItem::ShowIndicator);
        m_lines.push_back({item, c.icoKey, c.nameKey, c.years, c.changes});
    }
    applyFilter(m_filter->text());
    for (int i = 0; !ico.isEmpty() && i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->text(ColIco) == ico) {
            m_list->setCurrentItem(m_list->topLevelItem(i));
            break;
        }
    }
}

void ChooserWindow::addYearLines(QTreeWidgetItem *company) {
    // A company's year lines are made when it is first unfolded, so that a
    // list of thousands of companies holds one line for each.
    if (company->parent() || company->childCount() > 0)
        return;
    const Line &line = m_lines.at(std::size_t(company->data(ColIco, kLineRole).toInt()));
    QList<QTreeWidgetItem *> years;
    for (qsizetype i = 0; i < line.years.size(); ++i) {
        const QString &y = line.years.at(i);
        auto *year =
            new QTreeWidgetItem({QString(), QString(), QString(), y, line.changes.value(i)});
        year->setData(ColIco, kIcoRole, company->data(ColIco, kIcoRole));
        year->setData(ColIco, kYearRole, y);
        years.append(year);
    }
    company->addChildren(years);
}

void ChooserWindow::clearLines() {
    // The lines the filter left out are not in the list: they are deleted
    // here, the others with the list's own.
    m_list->invisibleRootItem()->takeChildren();
    m_shown.clear();
    for (const Line &line : m_lines)
        delete line.item;
    m_lines.clear();
}

void ChooserWindow::applyFilter(const QString &text) {
    // Only the typed text is folded here; the lines' keys were folded when
    // the list was read. The lines that do not match are taken out of the
    // list rather than hidden: hiding thousands of lines one by one costs
    // the view far more than putting the matching ones back at once.
    const QString key = searchKey(text.trimmed());
    QList<QTreeWidgetItem *> shown;
    shown.reserve(int(m_lines.size()));
    for (const Line &line : m_lines)
        if (matchesKeys(key, line.icoKey, line.nameKey))
            shown.append(line.item);
    if (shown != m_shown) {
        // The current line stays current when its company stays, and the
        // company stays unfolded; other companies fold up.
        QTreeWidgetItem *current = m_list->currentItem();
        QTreeWidgetItem *top = current && current->parent() ? current->parent() : current;
        const bool unfolded = top && top->isExpanded();
        const bool stays = top && shown.contains(top);
        m_list->invisibleRootItem()->takeChildren();
        m_list->addTopLevelItems(shown);
        m_shown = std::move(shown);
        if (stays) {
            top->setExpanded(unfolded);
            m_list->setCurrentItem(current);
        }
    }
    if (!m_list->currentItem())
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
