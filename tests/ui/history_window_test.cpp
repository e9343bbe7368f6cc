// The history window through the real main window: the fields named as
// on screen, newest first, computed figures behind the check box, the
// filters, the copy and the export; Ctrl+H and "Historie pole…" in a
// field; a database without the history.
#include "calc/calc.h"
#include "records/history.h"
#include "records/query.h"
#include "tests/designer/whenmodal.h"
#include "tests/exports/xlsx_reader.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"
#include "ui/dbedit.h"
#include "ui/fieldtitle.h"
#include "ui/historywindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// Every test gets a fresh FormFixture seeded with company 123 in adresarbor and one 2017
// zadost_kredit row holding zavazky 5 and prod01_nahe 2.5. These two values are the "old" side of
// the history rows the first test expects, "5|77" and "2,5|3,75".
class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        fx = std::make_unique<FormFixture>();
        // The adresarbor row is needed because start() opens company 123, and this row is its
        // entry there.
        db().exec(QStringLiteral("insert into adresarbor (ico, kreditnavi) values ('123', 10)"));
        db().exec(QStringLiteral(
            "insert into zadost_kredit (ico, rok, nazevpodni, zadost, priznani, zavazky, "
            "prod01_nahe) values ('123', 2017, 'Statek', 150, '2017-04-01', 5, 2.5)"));
    }
    void start() {
        DialogAnswerer none({});
        // The command-line arguments are company "123" and year "2017", so the seeded row is
        // opened and no generation question is asked.
        fx->create({QStringLiteral("123"), QStringLiteral("2017")});
        fx->show();
    }
    TestDatabase &db() { return fx->db(); }
    TForm1 &form() { return fx->form(); }
    // This is the form's main query: the open row is read and edited through it.
    ZQuery &q() { return *form().ZQuery1; }
    // This calls edit() before every write, so several setColumn calls pile up in one pending edit
    // until save() clicks the save button.
    void setColumn(const char *column, const QString &text) {
        q().edit();
        q().fieldByName(QString::fromLatin1(column)).setAsString(text);
    }
    // The answers are queued before the click, so they are ready for the dialogs the save raises.
    // Each call's answerer lives only for this one click.
    void save(QList<int> answers = {2}) {
        DialogAnswerer a(std::move(answers));
        QTest::mouseClick(form().suiButton3, Qt::LeftButton);
    }
    // The texts of the table's rows, cells joined by '|'.
    static QStringList rows(const HistoryWindow &w) {
        QStringList list;
        for (int r = 0; r < w.rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < 6; ++c)
                cells << w.text(r, c);
            list << cells.join(u'|');
        }
        return list;
    }
    // Opens the window for `column` and runs f on it; f closes it.
    void inWindow(const QString &column, std::function<void(HistoryWindow &)> f) {
        // Set only inside the handler. If historieZadosti never shows a HistoryWindow modally, the
        // handler does not run and the EXPECT below fails.
        bool ran = false;
        // The handler is registered before the call that opens the window, because the window is
        // modal and the call does not return until f has closed it.
        whenModal<HistoryWindow>([&](HistoryWindow &w) {
            ran = true;
            f(w);
        });
        // An empty column opens the history of the whole application, with no field filter.
        form().historieZadosti(column);
        EXPECT_TRUE(ran);
    }

    // This is held by pointer so that SetUp can build it only after the server requirement has
    // been checked.
    std::unique_ptr<FormFixture> fx;
};

} // namespace

TEST_F(HistoryWindowTest, NamesFieldsAsOnScreenFiltersCopiesAndExports) {
    start();
    // First save: zavazky goes from 5 to 77, prod01_nahe from 2.5 to 3,75, and prodej01 is set to
    // 100. salesTotal then derives prodejce from the sales, which gives the computed change to 100
    // that is checked further down.
    setColumn("zavazky", QStringLiteral("77"));
    setColumn("prod01_nahe", QStringLiteral("3,75"));
    setColumn("prodej01", QStringLiteral("100"));
    calc::salesTotal(q());
    save();
    // Second save: zavazky goes from 77 to 80, which is the newest change from this machine.
    setColumn("zavazky", QStringLiteral("80"));
    save();
    // A colleague's save on another machine.
    db().exec(QStringLiteral(
        "insert into zadost_kredit_historie (zadost_id, ico, rok, kdy, ucet, pocitac, druh, "
        "sloupec, stara, nova, vypocet) select id, ico, rok, now(3) + interval 1 second, 'petr', "
        "'pc-petr', 'ulozeni', 'priznani', '2017-04-01', NULL, 0 from zadost_kredit"));
    // This builds the same "account (machine)" form that the window shows for the inserted row,
    // "petr (pc-petr)".
    const QString me = history::account() + QStringLiteral(" (") + history::machine() + u')';
    // The titles come from the form, so the expectations follow whatever the screen shows rather
    // than the column names.
    const QString zavazky = fieldTitle(form(), QStringLiteral("zavazky"));
    const QString nahe = fieldTitle(form(), QStringLiteral("prod01_nahe"));
    const QString priznani = fieldTitle(form(), QStringLiteral("priznani"));
    const QString prodejce = fieldTitle(form(), QStringLiteral("prodejce"));
    ASSERT_NE(zavazky, QStringLiteral("zavazky")) << "named as on screen";
    ASSERT_TRUE(nahe.contains(QStringLiteral(" – ")));

    QTemporaryDir dir;
    inWindow(QString(), [&](HistoryWindow &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Historie žádosti"));
        // Newest first; computed figures hidden; values as the window shows
        // them; NULL apart from an empty text.
        const QStringList shown = rows(w);
        // Five rows: petr's priznani change, then zavazky 77→80, zavazky 5→77, prod01_nahe
        // 2,5→3,75 and the prodej01 change. The computed prodejce row is not among them while
        // computed figures are hidden.
        ASSERT_EQ(shown.size(), 5) << shown.join(u'\n').toStdString();
        // Petr's row was stored at now(3) plus one second, so it sorts first. The date
        // '2017-04-01' is shown as 1.4.2017, and the NULL new value as "(nevyplněno)".
        EXPECT_EQ(shown.at(0),
                  QStringLiteral("petr (pc-petr)|%1|1.4.2017|(nevyplněno)|uložení").arg(priznani));
        EXPECT_EQ(shown.at(1), QStringLiteral("%1|%2|77|80|uložení").arg(me, zavazky));
        // The three changes of the first save share one save, so their order among themselves is
        // not fixed. That is why they are checked with contains.
        EXPECT_TRUE(shown.contains(QStringLiteral("%1|%2|5|77|uložení").arg(me, zavazky)));
        EXPECT_TRUE(shown.contains(QStringLiteral("%1|%2|2,5|3,75|uložení").arg(me, nahe)))
            << shown.join(u'\n').toStdString();
        EXPECT_FALSE(shown.join(u'\n').contains(prodejce));
        EXPECT_TRUE(w.notice()->text().contains(QStringLiteral("vypočtených")));
        w.computedShown()->setChecked(true);
        // Once the box is checked, the computed row appears with the kind "uložení, vypočteno".
        EXPECT_TRUE(rows(w).contains(
            QStringLiteral("%1|%2|(nevyplněno)|100|uložení, vypočteno").arg(me, prodejce)))
            << rows(w).join(u'\n').toStdString();

        // The filters.
        w.fieldFilter()->setCurrentIndex(w.fieldFilter()->findData(QStringLiteral("zavazky")));
        // The zavazky filter leaves its two changes: 5→77 and 77→80.
        EXPECT_EQ(rows(w).size(), 2);
        w.fieldFilter()->setCurrentIndex(0);
        w.personFilter()->setCurrentIndex(
            w.personFilter()->findText(QStringLiteral("petr (pc-petr)")));
        // The person filter for petr leaves only his priznani change.
        EXPECT_EQ(rows(w).size(), 1);
        w.personFilter()->setCurrentIndex(0);
        // All filters are reset and computed rows hidden again, so that the copy and the export
        // work on the default five rows. In those rows, row 1 is zavazky 77→80.
        w.computedShown()->setChecked(false);

        // Copy: the selected rows with the header, tab-separated.
        w.table()->selectRow(1);
        w.copySelection();
        const QString copied = QApplication::clipboard()->text();
        EXPECT_TRUE(copied.startsWith(QStringLiteral("Kdy\tKdo\tPole\t"))) << copied.toStdString();
        EXPECT_TRUE(copied.contains(QStringLiteral("\t%1\t77\t80\t").arg(zavazky)))
            << copied.toStdString();
        // There are two newlines: one ends the header and one ends the single selected row.
        EXPECT_EQ(copied.count(u'\n'), 2);
        // Ctrl+C in the list copies the same.
        QApplication::clipboard()->clear();
        w.table()->setFocus();
        QTest::keyClick(w.table(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), copied);

        // Export with the program's spreadsheet export.
        w.exportTo(dir.filePath(QStringLiteral("historie.xlsx")));
        const auto cells = readFirstSheet(dir.filePath(QStringLiteral("historie.xlsx")));
        // Row 1 holds the headers. Row 2 is petr's newest change and row 3 is zavazky 77→80.
        // Column C holds the field and column E the new value, in the same order as the window's
        // columns.
        EXPECT_EQ(cells.value(QStringLiteral("A1")).text, QStringLiteral("Kdy"));
        EXPECT_EQ(cells.value(QStringLiteral("C3")).text, zavazky);
        EXPECT_EQ(cells.value(QStringLiteral("E3")).text, QStringLiteral("80"));
        EXPECT_EQ(cells.value(QStringLiteral("B2")).text, QStringLiteral("petr (pc-petr)"));

        // Enter does nothing; Esc closes.
        QTest::keyClick(w.table(), Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    });
}

// Ctrl+H in a field and the field's context menu show that field's changes.
TEST_F(HistoryWindowTest, CtrlHAndTheContextMenuShowTheField) {
    start();
    setColumn("zavazky", QStringLiteral("77"));
    save();
    TDBEdit *field = nullptr;
    // The loop looks for the edit bound to zavazky. If several edits match, the last one wins.
    for (TDBEdit *e : form().findChildren<TDBEdit *>())
        if (e->dataField() == QLatin1String("zavazky"))
            field = e;
    ASSERT_NE(field, nullptr);
    // The window is activated and the field given focus so that the Ctrl+H key click is delivered
    // to that field.
    form().activateWindow();
    field->setFocus();
    QString filtered;
    int shown = -1;
    // The handler records the field filter and the row count, then rejects the window to end the
    // modal loop. It is registered anew before each opening.
    auto look = [&](HistoryWindow &w) {
        filtered = w.fieldFilter()->currentData().toString();
        shown = w.rowCount();
        w.reject();
    };
    whenModal<HistoryWindow>(look);
    QTest::keyClick(field, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(filtered, QStringLiteral("zavazky"));
    // There is one row, the single save of zavazky from 5 to 77.
    EXPECT_EQ(shown, 1);

    // The result is cleared so that the value left over from Ctrl+H cannot satisfy the check for
    // the menu item.
    filtered.clear();
    whenModal<HistoryWindow>(look);
    // The position is given both in the field's own coordinates and mapped to global ones, as a
    // real mouse event would carry them.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            field->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(field, &event);
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction *item = menu->findChild<QAction *>(QStringLiteral("historiePole"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Historie pole…"));
    // The menu is closed before the item is triggered. The history window therefore opens with no
    // popup still active.
    menu->close();
    item->trigger();
    EXPECT_EQ(filtered, QStringLiteral("zavazky"));
    EXPECT_EQ(shown, 1);

    // Outside a field: the whole application.
    filtered = QStringLiteral("?");
    form().suiButton3->setFocus();
    whenModal<HistoryWindow>(look);
    QTest::keyClick(form().suiButton3, Qt::Key_H, Qt::ControlModifier);
    // An empty filter value means no field is selected, so the whole application's history is
    // shown.
    EXPECT_EQ(filtered, QString());
}

// A database without the history: no message at the start, today's
// saving, and the window says what the administrator runs.
TEST_F(HistoryWindowTest, ADatabaseWithoutTheHistorySaysSo) {
    // The table is dropped before the form is created, so the opening itself runs without the
    // history table.
    db().exec(QStringLiteral("drop table zadost_kredit_historie"));
    DialogAnswerer none({});
    fx->create({QStringLiteral("123"), QStringLiteral("2017")});
    fx->show();
    // The opening shows no message at all, even though the history table is missing.
    EXPECT_EQ(none.texts, QStringList());
    setColumn("zavazky", QStringLiteral("77"));
    save();
    // The save still stores the value in zadost_kredit, even with no history to write.
    EXPECT_EQ(db().scalar(QStringLiteral("select zavazky from zadost_kredit")),
              QStringLiteral("77"));
    inWindow(QString(), [&](HistoryWindow &w) {
        EXPECT_EQ(w.notice()->text(), HistoryWindow::noHistoryText());
        EXPECT_TRUE(w.notice()->text().contains(QStringLiteral("upgrade.sql")));
        // The table is disabled, so only the notice telling the administrator to run upgrade.sql
        // is left to read.
        EXPECT_FALSE(w.table()->isEnabled());
        w.reject();
    });
}
