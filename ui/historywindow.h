#pragma once

#include "records/history.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QTableView;

namespace varnok {

class ZConnection;
struct SheetTable;

// "Historie žádosti": the changes of one application, newest first, with
// the fields named as on screen and the values formatted as the window
// shows them. Computed figures are hidden unless asked for; the list
// filters by field and by person, copies the selected rows and exports to
// a spreadsheet. Esc closes it. A database without the history says so
// and what the administrator runs.
class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    // How the main window names and shows a column.
    struct Naming {
        std::function<QString(const QString &column)> title;
        std::function<QString(const QString &column, const QString &stored)> value;
    };
    // `column` not empty: that field's changes only (the field filter set
    // to it). Reads the entries at once; throws SqlError.
    HistoryWindow(ZConnection &c, qlonglong applicationId, Naming naming,
                  const QString &column = QString(), QWidget *parent = nullptr);

    // The rows shown, as in the table (for the copy and the export).
    SheetTable shownRows(bool selectedOnly) const;
    void copySelection() const;
    // Writes the rows shown to an .xlsx file with the program's spreadsheet
    // export. Throws Error.
    void exportTo(const QString &path) const;

    QTableView *table() const { return m_table; }
    // The rows shown and their cells' texts.
    int rowCount() const;
    QString text(int row, int column) const;
    QComboBox *fieldFilter() const { return m_field; }
    QComboBox *personFilter() const { return m_person; }
    QCheckBox *computedShown() const { return m_computed; }
    QLabel *notice() const { return m_notice; }

    // The text of a database without the history.
    static QString noHistoryText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    QString person(const history::Entry &e) const;
    QString cellText(const history::Entry &e, int column) const;

    Naming m_naming;
    std::vector<history::Entry> m_entries;
    bool m_kept = false;
    QTableView *m_table = nullptr;
    class Model;
    Model *m_model = nullptr;
    mutable QHash<QString, QString> m_titles; // by column
    QComboBox *m_field = nullptr;
    QComboBox *m_person = nullptr;
    QCheckBox *m_computed = nullptr;
    QLabel *m_notice = nullptr;
};

} // namespace varnok
