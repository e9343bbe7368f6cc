// The chooser and the opening at an office's scale, on generated data of
// the test server (run with the environment of ./test.sh; the chooser's
// window under QT_QPA_PLATFORM=offscreen or a DISPLAY):
//
//   chooser: 20 000 companies with 60 000 applications (2016 to 2018)
//            and 1 000 000 change history entries; the list opened (with
//            each application's last change, from the last changes that
//            upgrade.sql fills from the history, and in a database that
//            keeps the history alone), and keystrokes in its filter
//   history: the history window of an application with 10 000 entries
//            (the explain of its select printed to stderr)
//   scale:   zadost_kredit of 500 000 rows (20 000 companies, 1994 to 2018,
//            inserted year by year as an office enters them); an opening
//            and a generation, without indexes besides the primary key,
//            then after db/admin/upgrade.sql (an index on rok, the unique
//            key on (ico, rok)); and the same on the demo data for comparison
//
// Generating the 500 000 rows takes a minute or more; each part creates
// its database at its first benchmark and drops it at the end.
#include "chooser/chooserwindow.h"
#include "chooser/companies.h"
#include "records/history.h"
#include "records/opening.h"
#include "records/query.h"
#include "tests/support/adminsql.h"
#include "tests/support/testdb.h"
#include "ui/historywindow.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace varnok;

namespace {

constexpr int kCompanies = 20000;

// Companies 00000001 to 00020000 with Czech names and towns.
void addCompanies(ZConnection &c) {
    c.run(QStringLiteral(
              "insert into adresar (ico, kodpar, nazevpodni, ulicecislo, posta, psc, kod_platce, "
              "partner, dealer, telefon, emailobj) "
              "select lpad(seq, 8, '0'), seq % 500, "
              "concat(elt(1 + seq % 8, 'Zemědělské družstvo', 'AGRO', 'Statek', 'Farma', "
              "'Rybářství', "
              "'Sady a školky', 'Chov skotu', 'Mlýn'), ' ', elt(1 + (seq div 8) % 12, 'Příkosice', "
              "'Žďár', 'Ústí', 'Třeboň', 'Kouřim', 'Čáslav', 'Říčany', 'Hořice', 'Dvůr Králové', "
              "'Šumperk', 'Jičín', 'Písek'), ' ', seq div 96, ', s.r.o.'), "
              "concat('Náměstí ', seq % 90), elt(1 + seq % 6, 'Příkosice', 'Žďár nad Sázavou', "
              "'Ústí nad Orlicí', 'Třeboň', 'Kouřim', 'Čáslav'), '12345', 'P1', 'Jan Novák', "
              "seq % 40, '321 000 111', 'firma@example.cz' from seq_1_to_%1")
              .arg(kCompanies));
    c.run(QStringLiteral("insert into dealertopc (dealer, jmeno) select seq, concat('Dealer ', "
                         "seq) from seq_1_to_39"));
}

// One application of every company for the year, with the columns a
// generation reads filled.
void addYear(ZConnection &c, int year) {
    c.run(QStringLiteral(
              "insert into zadost_kredit (ico, rok, nazevpodni, dealer, prodej01, prodejce, "
              "prod01_cena, prod20_cena, prod01_nahe, prod20_nahe) "
              "select ico, %1, nazevpodni, dealer, 100 + length(ico), 900, 4200, 3900, 6.5, 7.5 "
              "from adresar order by ico")
              .arg(year));
}

std::unique_ptr<ZConnection> session(const test::TestDatabase &db) {
    auto c = db.connect();
    chooser::openSession(*c); // "set names cp1250", as the program starts
    return c;
}

// --- the chooser -------------------------------------------------------

// Change history: 17 entries for every application (1 020 000 with 60 000
// applications), spread over the last two years, by a few clerks.
void addHistory(ZConnection &c) {
    c.run(QStringLiteral(
        "insert into zadost_kredit_historie (zadost_id, ico, rok, kdy, ucet, pocitac, druh, "
        "sloupec, stara, nova, vypocet) select z.id, z.ico, z.rok, now(3) - interval (z.id * 17 "
        "+ s.seq) minute, elt(1 + s.seq % 4, 'jana', 'petr', 'eva', 'karel'), 'pc-kancelar', "
        "'ulozeni', elt(1 + s.seq % 5, 'zadost', 'zavazky', 'prodej01', 'prodejce', "
        "'pozn_duvod'), s.seq * 100, s.seq * 100 + 50, s.seq % 2 from zadost_kredit z join "
        "seq_1_to_17 s"));
    c.run(QStringLiteral("analyze table zadost_kredit_historie"));
    // Each application's last change, as upgrade.sql fills them.
    c.run(test::adminStatement(QStringLiteral("upgrade.sql"),
                               QStringLiteral("INSERT INTO zadost_kredit_posledni_zmena")));
    c.run(QStringLiteral("analyze table zadost_kredit_posledni_zmena"));
}

struct ChooserData {
    ChooserData() : conn(session(db)) {
        addCompanies(*conn);
        for (int year = 2016; year <= 2018; ++year)
            addYear(*conn, year);
        addHistory(*conn);
    }
    test::TestDatabase db;
    std::unique_ptr<ZConnection> conn;
};

ChooserData &chooserData() {
    static ChooserData d;
    return d;
}

std::unique_ptr<chooser::ChooserWindow> openChooser(ZConnection &c) {
    auto w = std::make_unique<chooser::ChooserWindow>([&c] { return chooser::loadCompanies(c); },
                                                      chooser::Launcher(QString()));
    w->show();
    QApplication::processEvents(); // laid out and painted
    return w;
}

// Reading the list alone: both selects, the rows decoded, each name and
// number folded.
void BM_ChooserRead(benchmark::State &s) {
    ZConnection &c = *chooserData().conn; // generated before the timing
    for (auto _ : s)
        benchmark::DoNotOptimize(chooser::loadCompanies(c));
}
BENCHMARK(BM_ChooserRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// From the window's creation (the list read from the server and filled)
// to the window shown and painted.
void opens(benchmark::State &s, ZConnection &c) {
    for (auto _ : s) {
        auto w = openChooser(c);
        if (w->list()->topLevelItemCount() != kCompanies)
            s.SkipWithError("the list is not complete");
        s.PauseTiming();
        w.reset();
        QApplication::processEvents();
        s.ResumeTiming();
    }
}

void BM_ChooserOpen(benchmark::State &s) {
    opens(s, *chooserData().conn);
}
BENCHMARK(BM_ChooserOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same in a database that keeps the history without the last changes
// (upgraded before they came): each application's newest entry is looked
// up in the history. The table is put aside for it and back after it.
void BM_ChooserOpenFromHistory(benchmark::State &s) {
    ChooserData &d = chooserData();
    d.conn->run(QStringLiteral(
        "rename table zadost_kredit_posledni_zmena to zadost_kredit_posledni_zmena_stranou"));
    {
        auto c = session(d.db); // looks for the tables anew
        if (history::lastChangeKept(*c) || !history::kept(*c))
            s.SkipWithError("not a database with the history alone");
        opens(s, *c);
    }
    d.conn->run(QStringLiteral(
        "rename table zadost_kredit_posledni_zmena_stranou to zadost_kredit_posledni_zmena"));
}
BENCHMARK(BM_ChooserOpenFromHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void key(QWidget *w, int code, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::processEvents(); // the list repainted
}

// One keystroke in the filter, the list repainted: typing "zdar",
// then erasing it, in turn; a figure is one keystroke.
void BM_ChooserKeystroke(benchmark::State &s) {
    auto w = openChooser(*chooserData().conn);
    QLineEdit *filter = w->filterEdit();
    const QString word = QStringLiteral("zdar");
    int step = 0;
    for (auto _ : s) {
        const int i = step % 8;
        if (i < 4)
            key(filter, Qt::Key_unknown, word.mid(i, 1));
        else
            key(filter, Qt::Key_Backspace, QString());
        ++step;
    }
    if (!filter->text().isEmpty() && step % 8 == 0)
        s.SkipWithError("the filter was not cleared");
}
BENCHMARK(BM_ChooserKeystroke)->Unit(benchmark::kMillisecond);

// The dearest keystroke: the first letter, which hides most of the list,
// and erasing it, which shows it all again.
void BM_ChooserFirstLetterAndBack(benchmark::State &s) {
    auto w = openChooser(*chooserData().conn);
    QLineEdit *filter = w->filterEdit();
    bool typed = false;
    for (auto _ : s) {
        if (!typed)
            key(filter, Qt::Key_unknown, QStringLiteral("ž"));
        else
            key(filter, Qt::Key_Backspace, QString());
        typed = !typed;
    }
}
BENCHMARK(BM_ChooserFirstLetterAndBack)->Unit(benchmark::kMillisecond);

// --- the history window --------------------------------------------------

// One application with 10 000 entries, beside the chooser's million.
qlonglong busyApplication() {
    static const qlonglong id = [] {
        ZConnection &c = *chooserData().conn;
        const QByteArray first =
            c.run(QStringLiteral("select min(id) from zadost_kredit")).rows.front().front();
        c.run(QStringLiteral(
                  "insert into zadost_kredit_historie (zadost_id, ico, rok, kdy, ucet, pocitac, "
                  "druh, sloupec, stara, nova, vypocet) select z.id, z.ico, z.rok, now(3) - "
                  "interval s.seq second, elt(1 + s.seq % 4, 'jana', 'petr', 'eva', 'karel'), "
                  "'pc-kancelar', 'ulozeni', elt(1 + s.seq % 5, 'zadost', 'zavazky', "
                  "'prodej01', 'prodejce', 'pozn_duvod'), s.seq, s.seq + 1, s.seq % 2 from "
                  "zadost_kredit z join seq_1_to_9983 s where z.id = %1")
                  .arg(QString::fromLatin1(first)));
        // The select the window runs, and how the server answers it.
        const ResultSet plan =
            c.run(QStringLiteral("explain ") + history::entriesQuery(c, first.toLongLong()));
        for (const auto &row : plan.rows) {
            QStringList cells;
            for (size_t k = 0; k < row.size(); ++k)
                cells << plan.columns[k].name + u'=' + QString::fromLatin1(row[k]);
            std::fprintf(stderr, "explain: %s\n", qPrintable(cells.join(QStringLiteral(", "))));
        }
        return first.toLongLong();
    }();
    return id;
}

// From the select to the window shown and painted, 10 000 entries.
void BM_HistoryWindowOpen(benchmark::State &s) {
    const qlonglong id = busyApplication(); // made before the timing
    ZConnection &c = *chooserData().conn;
    HistoryWindow::Naming naming;
    naming.title = [](const QString &column) { return column; };
    naming.value = [](const QString &, const QString &stored) { return stored; };
    for (auto _ : s) {
        HistoryWindow w(c, id, naming);
        w.show();
        QApplication::processEvents();
        if (w.rowCount() == 0)
            s.SkipWithError("no entries shown");
        s.PauseTiming();
        w.hide();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryWindowOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// --- the main program's statements at scale -----------------------------

struct ScaleData {
    explicit ScaleData(bool demo) : db(demo), conn(session(db)), q(conn.get()) {
        if (demo)
            return;
        addCompanies(*conn);
        for (int year = 1994; year <= 2018; ++year)
            addYear(*conn, year);
        // An office schema before the administrator's upgrade: the
        // primary key only.
        conn->run(QStringLiteral("alter table zadost_kredit drop key zadost_kredit_ico_rok, "
                                 "drop key zadost_kredit_rok"));
    }
    test::TestDatabase db;
    std::unique_ptr<ZConnection> conn;
    ZQuery q;
};

ScaleData &scaleData() {
    static ScaleData d(false);
    return d;
}

ScaleData &demoData() {
    static ScaleData d(true);
    return d;
}

// The administrator's upgrade, as shipped: the index on rok and the
// unique key on (ico, rok).
void upgrade(ScaleData &d) {
    d.db.loadFile(QStringLiteral(VARNOK_SOURCE_DIR "/db/admin/upgrade.sql"));
    d.conn->run(QStringLiteral("analyze table zadost_kredit"));
}

// The company opened and generated: one in the middle of the table.
const QString kIco = QStringLiteral("00012345");
const QString kDemoIco = QStringLiteral("46345701");

// What the window sends on a switch to a year that has a row: the row
// select, "start transaction", the row select.
void opening(ZQuery &q, const QString &ico, const QString &year) {
    opening::selectRow(q, ico, year);
    q.close();
    opening::runStatement(q, QStringLiteral("start transaction"));
    opening::selectRow(q, ico, year);
}

// What it sends on a switch to a year without a row, answered with
// "generovat": the row select, the generation (under its lock, the twelve
// statements in one transaction), "start transaction", the row select. The
// row is deleted again outside the timing.
void generation(benchmark::State &s, ScaleData &d, const QString &ico, const QString &year) {
    ZQuery &q = d.q;
    for (auto _ : s) {
        s.PauseTiming();
        q.close();
        opening::runStatement(q, QStringLiteral("commit"));
        d.conn->run(QStringLiteral("delete from zadost_kredit where ico = '%1' and rok = %2")
                        .arg(ico, year));
        s.ResumeTiming();
        opening::selectRow(q, ico, year);
        q.close();
        if (opening::generate(q, ico, year) != opening::Generation::Generated)
            s.SkipWithError("not generated");
        opening::runStatement(q, QStringLiteral("start transaction"));
        opening::selectRow(q, ico, year);
        if (q.isEmpty())
            s.SkipWithError("nothing generated");
    }
    q.close();
    opening::runStatement(q, QStringLiteral("commit"));
}

void BM_OpeningDemo(benchmark::State &s) {
    ZQuery &q = demoData().q; // loaded before the timing
    for (auto _ : s)
        opening(q, kDemoIco, QStringLiteral("2017"));
}
BENCHMARK(BM_OpeningDemo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GenerationDemo(benchmark::State &s) {
    generation(s, demoData(), kDemoIco, QStringLiteral("2018"));
}
BENCHMARK(BM_GenerationDemo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Opening500kWithoutIndexes(benchmark::State &s) {
    ZQuery &q = scaleData().q; // generated before the timing
    for (auto _ : s)
        opening(q, kIco, QStringLiteral("2017"));
}
BENCHMARK(BM_Opening500kWithoutIndexes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_Generation500kWithoutIndexes(benchmark::State &s) {
    generation(s, scaleData(), kIco, QStringLiteral("2018"));
}
BENCHMARK(BM_Generation500kWithoutIndexes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_Opening500kWithIndexes(benchmark::State &s) {
    static const bool upgraded = (upgrade(scaleData()), true); // before the timing
    (void)upgraded;
    ZQuery &q = scaleData().q;
    for (auto _ : s)
        opening(q, kIco, QStringLiteral("2017"));
}
BENCHMARK(BM_Opening500kWithIndexes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Generation500kWithIndexes(benchmark::State &s) {
    generation(s, scaleData(), kIco, QStringLiteral("2018"));
}
BENCHMARK(BM_Generation500kWithIndexes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!test::ServerSettings::fromEnvironment().available()) {
        std::fprintf(stderr, "office_bench needs the test server (VARNOK05_TEST_PORT)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
