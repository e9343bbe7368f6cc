// Dataset and calculation costs on a full application row of the test
// server (run with the environment of ./test.sh, or scripts/bench.sh).
#include "calc/calc.h"
#include "records/query.h"
#include "records/saving.h"
#include "tests/support/adminsql.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace varnok;

namespace {

// What a database keeps of the changes.
enum class Kept { Nothing, History, HistoryAndLastChanges };

// A full row; with a change history of 1 000 000 entries of other
// applications (and their last changes, as upgrade.sql fills them), or in
// a database without them.
struct FullRow {
    explicit FullRow(Kept kept) : db(), conn(db.connect()), q(conn.get()) {
        const bool history = kept != Kept::Nothing;
        if (history)
            db.exec(QStringLiteral(
                "insert into zadost_kredit_historie (zadost_id, ico, rok, kdy, ucet, pocitac, "
                "druh, sloupec, stara, nova, vypocet) select 1000000 + seq div 17, 'x', 2017, "
                "now(3), 'jana', 'pc', 'ulozeni', 'zavazky', seq, seq + 1, 0 from "
                "seq_1_to_1000000"));
        else
            db.exec(QStringLiteral("drop table zadost_kredit_historie"));
        if (kept == Kept::HistoryAndLastChanges)
            db.exec(
                test::adminStatement(QStringLiteral("upgrade.sql"),
                                     QStringLiteral("INSERT INTO zadost_kredit_posledni_zmena")));
        else
            db.exec(QStringLiteral("drop table zadost_kredit_posledni_zmena"));
        // The server writes the million new rows out for a while: the saves
        // are timed once it has, not against that writing.
        for (int i = 0; history && i < 60; ++i) {
            const QString dirty = db.scalar(
                QStringLiteral("select variable_value from information_schema.global_status where "
                               "variable_name = 'INNODB_BUFFER_POOL_PAGES_DIRTY'"));
            if (dirty.toInt() < 100)
                break;
            QThread::msleep(500);
        }
        QStringList cols{QStringLiteral("ico"), QStringLiteral("rok")},
            vals{QStringLiteral("'1'"), QStringLiteral("2017")};
        for (int r = 1; r <= 16; ++r) {
            const QString n = QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0'));
            cols << QStringLiteral("prod%1_hekt").arg(n) << QStringLiteral("prod%1_nahe").arg(n)
                 << QStringLiteral("prod%1_cena").arg(n) << QStringLiteral("plan%1_pv").arg(n);
            vals << QString::number(10 * r) << QStringLiteral("6.5") << QStringLiteral("4200")
                 << QString::number(5 * r);
        }
        db.exec(QStringLiteral("insert into zadost_kredit (%1) values (%2)")
                    .arg(cols.join(u','), vals.join(u',')));
        q.setSqlText(
            QStringLiteral("select * from zadost_kredit where ico = \"1\" and rok = \"2017\""));
        q.open();
    }
    test::TestDatabase db;
    std::unique_ptr<ZConnection> conn;
    ZQuery q;
};

FullRow &row() {
    static FullRow r(Kept::HistoryAndLastChanges);
    return r;
}

FullRow &rowWithHistoryAlone() {
    static FullRow r(Kept::History);
    return r;
}

FullRow &rowWithoutHistory() {
    static FullRow r(Kept::Nothing);
    return r;
}

void BM_FieldByName(benchmark::State &s) {
    ZQuery &q = row().q;
    const QString names[] = {QStringLiteral("prod07_hekt"), QStringLiteral("plance"),
                             QStringLiteral("zajisteni2")};
    for (auto _ : s)
        for (const QString &n : names)
            benchmark::DoNotOptimize(q.fieldByName(n).asInteger());
    s.SetItemsProcessed(s.iterations() * 3);
}
BENCHMARK(BM_FieldByName);

void BM_PostOneChangedColumn(benchmark::State &s) {
    ZQuery &q = row().q;
    int v = 0;
    for (auto _ : s) {
        q.edit();
        q.fieldByName(QStringLiteral("zavazky")).setAsInteger(++v);
        q.post();
    }
}
BENCHMARK(BM_PostOneChangedColumn);

void saves(benchmark::State &s, ZQuery &q) {
    int v = 0;
    for (auto _ : s) {
        q.edit();
        q.fieldByName(QStringLiteral("zavazky")).setAsInteger(++v);
        // post, the entry and the last change, commit, start transaction,
        // read back
        saving::commitRow(q);
    }
}

void BM_Save(benchmark::State &s) {
    saves(s, row().q);
}
BENCHMARK(BM_Save);

// The same save in a database that keeps the history without the last
// changes: what the last change costs is the difference (BM_Save's
// database holds the last changes of the 58 824 applications of its
// million entries).
void BM_SaveWithHistoryAlone(benchmark::State &s) {
    saves(s, rowWithHistoryAlone().q);
}
BENCHMARK(BM_SaveWithHistoryAlone);

// The same save in a database without the change history: what the
// history's entry and the last change cost is the difference.
void BM_SaveWithoutHistory(benchmark::State &s) {
    saves(s, rowWithoutHistory().q);
}
BENCHMARK(BM_SaveWithoutHistory);

void BM_FieldExitRecomputation(benchmark::State &s) {
    ZQuery &q = row().q;
    for (auto _ : s)
        calc::radek(q, QStringLiteral("07"));
}
BENCHMARK(BM_FieldExitRecomputation);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (!test::ServerSettings::fromEnvironment().available()) {
        fprintf(stderr, "records_bench needs the test server (VARNOK05_TEST_PORT)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
