/*
 * Shows one application's recorded field changes in a read-only table that can be filtered by
 * field, by person and by whether computed changes count, and then copied or exported as a sheet.
 * The constructor reads once whether history is kept and, if so, all of the entries. fill then
 * picks pointers into m_entries for the model, whose data calls back into cellText, so texts are
 * built only when a row is drawn. m_entries must not change while the model holds those pointers.
 * Copying and exporting both go through shownRows, which reads the display texts back from the
 * model.
 */
#include "ui/historywindow.h"

#include "common/error.h"
#include "common/messages.h"
#include "records/connection.h"
#include "ui/sheetexport.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

namespace varnok {

namespace {

// clang-format off
enum Column { kWhen, kWho, kField, kBefore, kAfter, kKind, kColumns };
// Header texts in the order of the Column enum; kColumns sizes both this array and the model's
// column count.
const char *const kHeaders[kColumns] = {
    "Kdy",
    "Kdo",
    "Pole",
    "Původní hodnota",
    "Nová hodnota",
    "Změna",
};
// clang-format on

QString kindText(const QString &kind) {
    // Maps a stored change kind to its label; an unknown kind is shown as it is stored.
    if (kind == QLatin1String("ulozeni"))
        return QStringLiteral("uložení");
    if (kind == QLatin1String("slouceni"))
        return QStringLiteral("uložení se změnami jiného uživatele");
    if (kind == QLatin1String("generovani"))
        return QStringLiteral("vygenerování věty");
    if (kind == QLatin1String("objednavky"))
        return QStringLiteral("částka do objednávek");
    return kind;
}

// Unfilled stays apart from an empty text.
const QString kUnfilled = QStringLiteral("(nevyplněno)");

} // namespace

// The entries shown, their texts made only for the rows on screen: ten
// thousand entries open at once.
class HistoryWindow::Model : public QAbstractTableModel {
public:
    explicit Model(const HistoryWindow *window) : QAbstractTableModel(nullptr), m_window(window) {}
    // Pointers into the window's entries, kept in the window's entry order after filtering.
    std::vector<const history::Entry *> rows;

    void setRows(std::vector<const history::Entry *> shown) {
        // A full reset, since a filter change can replace any number of rows.
        beginResetModel();
        rows = std::move(shown);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override {
        // A flat table: no child rows under any index.
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || size_t(index.row()) >= rows.size())
            return QVariant();
        const history::Entry &e = *rows[size_t(index.row())];
        const int c = index.column();
        switch (role) {
        case Qt::DisplayRole:
            return m_window->cellText(e, c);
        case Qt::ForegroundRole:
            // A null value reads as the unfilled text drawn in grey, so it stands apart from a
            // real value.
            if ((c == kBefore && e.beforeNull) || (c == kAfter && e.afterNull))
                return QColor(Qt::gray);
            return QVariant();
        case Qt::TextAlignmentRole:
            if (c == kBefore || c == kAfter)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant();
        default:
            return QVariant();
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < kColumns)
            return QString::fromUtf8(kHeaders[section]);
        return QVariant();
    }

private:
    const HistoryWindow *m_window;
};

// The notice for a database where history is not kept, with the advice from history put into the
// message.
QString HistoryWindow::noHistoryText() {
    return msg::format(msg::Id::NoHistory, {history::noHistoryAdvice()});
}

HistoryWindow::HistoryWindow(ZConnection &c, qlonglong applicationId, Naming naming,
                             const QString &column, QWidget *parent)
    : QDialog(parent), m_naming(std::move(naming)) {
    setObjectName(QStringLiteral("historieZadosti"));
    setWindowTitle(QStringLiteral("Historie žádosti"));
    // When history is not kept, no entries are read and the window later only shows the notice.
    m_kept = history::kept(c);
    if (m_kept)
        m_entries = history::entries(c, applicationId);

    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("filtrPole"));
    m_person = new QComboBox(this);
    m_person->setObjectName(QStringLiteral("filtrKdo"));
    m_computed = new QCheckBox(QStringLiteral("Zobrazit i vypočtené údaje"), this);
    m_computed->setObjectName(QStringLiteral("vypoctene"));
    auto *fieldLabel = new QLabel(QStringLiteral("&Pole:"), this);
    fieldLabel->setBuddy(m_field);
    auto *personLabel = new QLabel(QStringLiteral("&Kdo:"), this);
    personLabel->setBuddy(m_person);
    filters->addWidget(fieldLabel);
    filters->addWidget(m_field, 2);
    filters->addWidget(personLabel);
    filters->addWidget(m_person, 1);
    filters->addWidget(m_computed);
    layout->addLayout(filters);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("oznameni"));
    m_notice->setWordWrap(true);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_notice);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("zmeny"));
    // The model is built with no parent and then parented to the dialog, so it is deleted with the
    // window.
    m_model = new Model(this);
    m_model->setParent(this);
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Column widths from the first rows: measuring ten thousand would cost
    // more than filling them.
    m_table->horizontalHeader()->setResizeContentsPrecision(200);
    m_table->setWordWrap(false);
    layout->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    auto *copy = new QPushButton(QStringLiteral("&Kopírovat"), this);
    copy->setObjectName(QStringLiteral("kopirovat"));
    auto *exportButton = new QPushButton(QStringLiteral("&Export do tabulky…"), this);
    exportButton->setObjectName(QStringLiteral("export"));
    auto *close = new QPushButton(QStringLiteral("&Zavřít"), this);
    close->setObjectName(QStringLiteral("zavrit"));
    // Enter in the list does nothing: no button is the default one.
    for (QPushButton *b : {copy, exportButton, close})
        b->setAutoDefault(false);
    buttons->addWidget(copy);
    buttons->addWidget(exportButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(copy, &QPushButton::clicked, this, [this] { copySelection(); });
    // Ctrl+C copies whole rows with the header, not the list's current cell.
    m_table->installEventFilter(this);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export historie žádosti"), QStringLiteral("historie.xlsx"),
            QStringLiteral("Sešit Excel (*.xlsx)"));
        if (path.isEmpty())
            return;
        // An export error's message goes to the notice label instead of leaving the slot.
        try {
            exportTo(path);
        } catch (const Error &e) {
            m_notice->setText(e.message());
        }
    });

    // The window still opens, with every control except Zavřít disabled and the notice saying why.
    if (!m_kept) {
        m_notice->setText(noHistoryText());
        for (QWidget *w : std::initializer_list<QWidget *>{m_field, m_person, m_computed, m_table,
                                                           copy, exportButton})
            w->setEnabled(false);
        resize(720, 260);
        return;
    }

    // The filters offer what the entries hold.
    m_field->addItem(QStringLiteral("všechna pole"), QString());
    // Each column appears once, under the title its first entry gets, sorted by title. The empty
    // data of the first item stands for all fields.
    std::vector<std::pair<QString, QString>> fields; // title, column
    std::set<QString> seenFields, people;
    for (const history::Entry &e : m_entries) {
        if (seenFields.insert(e.column).second)
            fields.emplace_back(cellText(e, kField), e.column);
        // The std::set keeps each person once, in QString order.
        people.insert(person(e));
    }
    std::sort(fields.begin(), fields.end());
    for (const auto &[title, name] : fields)
        m_field->addItem(title, name);
    // A requested column that no entry holds is still added and selected, so the list shows it
    // with no rows instead of falling back to all fields.
    if (!column.isEmpty()) {
        int index = m_field->findData(column);
        if (index < 0) {
            m_field->addItem(m_naming.title(column), column);
            index = m_field->count() - 1;
        }
        m_field->setCurrentIndex(index);
    }
    m_person->addItem(QStringLiteral("všichni"), QString());
    for (const QString &p : people)
        m_person->addItem(p, p);

    // Connected only after the lists are filled and the requested field is selected, so filling
    // them does not run fill repeatedly; fill then runs once by hand.
    connect(m_field, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(m_person, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(m_computed, &QCheckBox::toggled, this, [this] { fill(); });
    fill();
    resize(980, 560);
}

bool HistoryWindow::eventFilter(QObject *watched, QEvent *event) {
    // Both events are taken. Accepting ShortcutOverride keeps Ctrl+C from reaching any shortcut,
    // and only the key press does the copying, so it runs once.
    if (watched == m_table &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        if (event->type() == QEvent::KeyPress)
            copySelection();
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString HistoryWindow::person(const history::Entry &e) const {
    // An entry without a machine name shows the account alone; account a on machine m gives "a
    // (m)". The person filter compares against this same text.
    return e.machine.isEmpty() ? e.account : QStringLiteral("%1 (%2)").arg(e.account, e.machine);
}

void HistoryWindow::fill() {
    const QString field = m_field->currentData().toString();
    const QString who = m_person->currentData().toString();
    // A field asked for by name shows its computed changes too.
    const bool computed = m_computed->isChecked() || !field.isEmpty();
    // Counts only entries that pass the field and person filters but are hidden for being
    // computed.
    int hidden = 0;
    std::vector<const history::Entry *> shown;
    for (const history::Entry &e : m_entries) {
        if ((!field.isEmpty() && e.column != field) || (!who.isEmpty() && person(e) != who))
            continue;
        if (e.computed && !computed) {
            ++hidden;
            continue;
        }
        shown.push_back(&e);
    }
    m_model->setRows(std::move(shown));
    // Column widths follow the new rows, sampled with the precision set in the constructor.
    m_table->resizeColumnsToContents();
    // Notice order: no entries at all comes first, then hidden computed changes, otherwise none;
    // the label is hidden whenever its text is empty.
    if (m_entries.empty())
        m_notice->setText(QStringLiteral("Žádost zatím nemá žádnou zaznamenanou změnu."));
    else if (hidden > 0)
        m_notice->setText(QStringLiteral("Skryto %1 změn vypočtených údajů (zobrazí je "
                                         "„Zobrazit i vypočtené údaje“).")
                              .arg(hidden));
    else
        m_notice->clear();
    m_notice->setVisible(!m_notice->text().isEmpty());
}

QString HistoryWindow::cellText(const history::Entry &e, int column) const {
    switch (column) {
    case kWhen:
        // The stored time is shown in local time, without leading zeros in day, month and hour.
        return e.when.toLocalTime().toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    case kWho:
        return person(e);
    case kField: {
        // Each column's title is asked of m_naming once and kept in m_titles for later rows.
        auto it = m_titles.constFind(e.column);
        if (it == m_titles.constEnd())
            it = m_titles.insert(e.column, m_naming.title(e.column));
        return *it;
    }
    case kBefore:
        // Values go through m_naming for their column, except a null, which is always the unfilled
        // text.
        return e.beforeNull ? kUnfilled : m_naming.value(e.column, e.before);
    case kAfter:
        return e.afterNull ? kUnfilled : m_naming.value(e.column, e.after);
    case kKind:
        // For example, a computed "ulozeni" entry reads "uložení, vypočteno".
        return kindText(e.kind) + (e.computed ? QStringLiteral(", vypočteno") : QString());
    default:
        return QString();
    }
}

int HistoryWindow::rowCount() const {
    return m_model->rowCount();
}

// The text as the model displays it, so copies and exports match the screen.
QString HistoryWindow::text(int row, int column) const {
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

SheetTable HistoryWindow::shownRows(bool selectedOnly) const {
    SheetTable t;
    for (int c = 0; c < kColumns; ++c)
        t.header << QString::fromUtf8(kHeaders[c]);
    for (int r = 0; r < rowCount(); ++r) {
        // Row numbers are the model's, that is, the filtered rows; a row counts as selected only
        // when the whole row is selected.
        if (selectedOnly && !m_table->selectionModel()->isRowSelected(r, QModelIndex()))
            continue;
        QStringList row;
        for (int c = 0; c < kColumns; ++c)
            row << text(r, c);
        t.rows.push_back(row);
    }
    return t;
}

void HistoryWindow::copySelection() const {
    // With no row selected, every shown row is copied. The text is tab-separated, with the header
    // first and a newline after each row.
    SheetTable t = shownRows(true);
    if (t.rows.empty())
        t = shownRows(false);
    QString text = t.header.join(u'\t') + u'\n';
    for (const QStringList &row : t.rows)
        text += row.join(u'\t') + u'\n';
    QApplication::clipboard()->setText(text);
}

void HistoryWindow::exportTo(const QString &path) const {
    // Exports every shown row and ignores the selection.
    exportSheet(shownRows(false), path);
}

} // namespace varnok
