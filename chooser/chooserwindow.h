#pragma once

#include "chooser/companies.h"
#include "chooser/launcher.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace varnok::chooser {

// The company chooser: a filter field over the list of companies, each
// with its years below it. Enter or a double click starts varnok05 with the
// company (and the year, on a year's line); the chooser stays open.
class ChooserWindow : public QWidget {
    Q_OBJECT
public:
    // loader reads the companies; it runs now and again on F5.
    ChooserWindow(std::function<std::vector<Company>()> loader, Launcher launcher,
                  QWidget *parent = nullptr);
    ~ChooserWindow() override;

    QLineEdit *filterEdit() const { return m_filter; }
    QTreeWidget *list() const { return m_list; }
    Launcher &launcher() { return m_launcher; }

    // Reloads the list, keeping the filter. Throws SqlError.
    void reload();
    // Shows only the companies whose IČO or name contains the text.
    void applyFilter(const QString &text);

    // Company number and year of the current line ("" when none / for a
    // company's own line).
    QString selectedIco() const;
    QString selectedYear() const;
    // Starts varnok05 for the current line; nothing without one.
    void startSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill(const std::vector<Company> &companies);
    void clearLines();
    void addYearLines(QTreeWidgetItem *company);
    void selectFirstVisible();

    // Every company's line with its folded IČO and name, in the list's
    // order; the list holds those that match the filter (m_shown).
    struct Line {
        QTreeWidgetItem *item;
        QString icoKey, nameKey;
        QStringList years;   // newest first
        QStringList changes; // the last change of each year's application
    };
    std::vector<Line> m_lines;
    QList<QTreeWidgetItem *> m_shown;
    std::function<std::vector<Company>()> m_loader;
    Launcher m_launcher;
    QLineEdit *m_filter;
    QTreeWidget *m_list;
};

} // namespace varnok::chooser
