// The change history on real sessions: what a save, a merged save, a
// generation and the order data record, that a failed save records
// nothing, that each application's last change follows its newest entries,
// and that a database without the history (or without the last changes)
// gets today's statements.
#include "calc/calc.h"
#include "chooser/companies.h"
#include "common/codepage.h"
#include "common/error.h"
#include "records/history.h"
#include "records/opening.h"
#include "records/query.h"
#include "records/saving.h"
#include "tests/support/historyreplay.h"
#include "tests/support/testdb.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace varnok;
using varnok::test::TestDatabase;

namespace {

const QString kIco = QStringLiteral("123");

// One clerk: a connection and the dataset, opened as the window opens a
// row ("start transaction", the row select).
struct Clerk {
    explicit Clerk(const TestDatabase &db) : connection(db.connect()), q(connection.get()) {
        history::probe(*connection);
    }
    void open(const QString &year = QStringLiteral("2017")) {
        opening::runStatement(q, QStringLiteral("start transaction"));
        opening::selectRow(q, kIco, year);
        ASSERT_FALSE(q.isEmpty());
    }
    void type(const char *column, const QString &text) {
        q.edit();
        q.fieldByName(QString::fromLatin1(column)).setAsString(text);
    }
    void compute(const char *column, const QString &text) {
        ZQuery::Recomputing computing(q);
        type(column, text);
    }
    std::unique_ptr<ZConnection> connection;
    ZQuery q;
};

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        db = std::make_unique<TestDatabase>();
        db->exec(QStringLiteral(
            "insert into zadost_kredit (ico, rok, nazevpodni, zavazky, pozn_duvod, "
            "pozn_zajisteni, zadost, priznani) values ('123', 2017, 'Statek', 5, '', 'ručení', "
            "150, '2017-04-01')"));
        db->exec(QStringLiteral("insert into adresarbor (ico, kreditnavi) values ('123', 10)"));
    }
    // "column|old|new|computed|kind" per entry, oldest first; NULL as "(null)".
    QStringList entries(const QString &where = QStringLiteral("1")) {
        const auto c = db->connect();
        QStringList list;
        for (const auto &r :
             c->run(QStringLiteral(
                        "select sloupec, coalesce(stara, '(null)'), coalesce(nova, '(null)'), "
                        "vypocet, druh from zadost_kredit_historie where %1 order by "
                        "id")
                        .arg(where))
                 .rows) {
            QStringList parts;
            for (const QByteArray &v : r)
                parts << cp1250::decode(v);
            list << parts.join(u'|');
        }
        return list;
    }
    QString server(const QString &sql) { return db->scalar(sql); }
    // "time|account|machine" of an application's last change ("" for none).
    QString lastChange(const QString &application) {
        return server(QStringLiteral("select concat_ws('|', kdy, ucet, pocitac) from "
                                     "zadost_kredit_posledni_zmena where zadost_id = %1")
                          .arg(application));
    }
    // The same of the newest entry of an application matching `where`.
    QString newestEntry(const QString &application, const QString &where = QStringLiteral("1")) {
        return server(QStringLiteral("select concat_ws('|', kdy, ucet, pocitac) from "
                                     "zadost_kredit_historie where zadost_id = %1 and %2 order "
                                     "by id desc limit 1")
                          .arg(application, where));
    }

    std::unique_ptr<TestDatabase> db;
};

} // namespace

TEST_F(HistoryTest, ASaveRecordsExactlyWhatItChangedAndWhoAndWhen) {
    Clerk a(*db);
    a.open();
    a.type("zavazky", QStringLiteral("9"));
    a.type("pozn_duvod", QStringLiteral("nový důvod")); // '' before, not NULL
    a.type("pozn_zajisteni", QString());                // NULL after
    a.type("nazevpodni", QStringLiteral("Statek"));     // written, unchanged
    a.compute("prodejce", QStringLiteral("77"));
    saving::commitRow(a.q);
    QStringList saved = entries();
    saved.sort();
    EXPECT_EQ(saved, (QStringList{QStringLiteral("pozn_duvod||nový důvod|0|ulozeni"),
                                  QStringLiteral("pozn_zajisteni|ručení|(null)|0|ulozeni"),
                                  QStringLiteral("prodejce|(null)|77|1|ulozeni"),
                                  QStringLiteral("zavazky|5|9|0|ulozeni")}))
        << saved.join(u'\n').toStdString();
    EXPECT_EQ(server(QStringLiteral("select count(distinct concat(zadost_id, '/', ico, '/', rok, "
                                    "'/', ucet, '/', pocitac, '/', kdy)) from "
                                    "zadost_kredit_historie")),
              QStringLiteral("1"))
        << "one save, one moment";
    EXPECT_EQ(server(QStringLiteral("select concat(ico, '/', rok, '/', ucet, '/', pocitac) from "
                                    "zadost_kredit_historie limit 1")),
              QStringLiteral("123/2017/") + history::account() + u'/' + history::machine());
    EXPECT_EQ(server(QStringLiteral("select zadost_id = (select id from zadost_kredit) from "
                                    "zadost_kredit_historie limit 1")),
              QStringLiteral("1"));
    // The server's clock, with milliseconds.
    EXPECT_EQ(server(QStringLiteral("select timestampdiff(second, kdy, now(3)) between 0 and 60 "
                                    "and length(kdy) = 23 from zadost_kredit_historie limit 1")),
              QStringLiteral("1"));
    EXPECT_FALSE(history::account().isEmpty());
    EXPECT_FALSE(history::machine().isEmpty());

    // Nothing changed, nothing recorded: neither a save without edits nor
    // one that writes the values the row holds.
    saving::commitRow(a.q);
    a.type("zavazky", QStringLiteral("9"));
    a.compute("prodejce", QStringLiteral("77"));
    saving::commitRow(a.q);
    EXPECT_EQ(entries().size(), 4);
    // A value changed and changed back before the save is no change either.
    a.type("zavazky", QStringLiteral("1"));
    a.type("zavazky", QStringLiteral("9"));
    saving::commitRow(a.q);
    EXPECT_EQ(entries().size(), 4);
}

// A save that does not reach its commit leaves no entry and no change.
TEST_F(HistoryTest, AFailedSaveRecordsNothing) {
    struct Case {
        const char *what;
        std::function<void(TestDatabase &)> prepare;
        const char *killAt; // the statement the connection is killed at
    };
    auto refuse = [](const char *when, const char *table) {
        return [=](TestDatabase &d) {
            d.exec(QStringLiteral("create trigger vt_refuse %1 on %2 for each row signal sqlstate "
                                  "'45000' set message_text = 'odmítnuto'")
                       .arg(QLatin1String(when), QLatin1String(table)));
        };
    };
    const std::vector<Case> cases = {
        {"the server refuses the update", refuse("before update", "zadost_kredit"), nullptr},
        {"the server refuses the entry", refuse("before insert", "zadost_kredit_historie"),
         nullptr},
        {"the server refuses the last change",
         refuse("before insert", "zadost_kredit_posledni_zmena"), nullptr},
        {"the connection is lost at the entries", [](TestDatabase &) {},
         "insert into zadost_kredit_historie"},
        {"the connection is lost at the last change", [](TestDatabase &) {},
         "insert into zadost_kredit_posledni_zmena"},
    };
    // An earlier change, which a failed save leaves as it was.
    const QString id = server(QStringLiteral("select id from zadost_kredit"));
    const QString earlier = QStringLiteral("2026-01-02 03:04:05.678|jana|pc1");
    db->exec(QStringLiteral("insert into zadost_kredit_posledni_zmena values (%1, "
                            "'2026-01-02 03:04:05.678', 'jana', 'pc1')")
                 .arg(id));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db->exec(QStringLiteral("drop trigger if exists vt_refuse"));
        c.prepare(*db);
        Clerk a(*db);
        a.open();
        a.type("zavazky", QStringLiteral("9"));
        auto admin = db->connect();
        const QByteArray session =
            a.connection->run(QStringLiteral("select connection_id()")).rows.front().front();
        bool killed = false;
        if (c.killAt)
            a.connection->addListener([&](const QString &sql) {
                if (!killed && sql.startsWith(QLatin1String(c.killAt))) {
                    killed = true;
                    admin->run(QStringLiteral("kill ") + QString::fromLatin1(session));
                }
            });
        EXPECT_THROW(saving::commitRow(a.q), SqlError);
        EXPECT_EQ(killed, c.killAt != nullptr);
        EXPECT_EQ(server(QStringLiteral("select zavazky from zadost_kredit")), QStringLiteral("5"));
        EXPECT_EQ(entries(), QStringList());
        EXPECT_EQ(lastChange(id), earlier);
        EXPECT_EQ(a.q.fieldByName(QStringLiteral("zavazky")).asString(), QStringLiteral("9"))
            << "the value stays in the window";
    }
    // Saved once it can be: recorded once.
    db->exec(QStringLiteral("drop trigger if exists vt_refuse"));
    Clerk b(*db);
    b.open();
    b.type("zavazky", QStringLiteral("9"));
    saving::commitRow(b.q);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("zavazky|5|9|0|ulozeni")});
    EXPECT_EQ(lastChange(id), newestEntry(id));
    EXPECT_NE(lastChange(id), earlier);
}

// Each change that records entries sets its application's last change to
// them (their time, account and machine) in the same transaction; one that
// records nothing leaves it. The chooser shows it.
TEST_F(HistoryTest, TheLastChangeFollowsEveryChangeAndTheNewestWins) {
    db->exec(QStringLiteral("insert into adresar (ico, kodpar, nazevpodni) values ('123', '77', "
                            "'Statek')"));
    const QString id = server(QStringLiteral("select id from zadost_kredit"));
    // As the upgrade leaves an application changed before: an older change
    // by someone else.
    db->exec(QStringLiteral("insert into zadost_kredit_posledni_zmena values (%1, "
                            "'2025-01-02 03:04:05.678', 'jana', 'pc1')")
                 .arg(id));
    const QString me = history::account() + u'|' + history::machine();
    Clerk a(*db);
    a.open();
    a.type("zavazky", QStringLiteral("9"));
    saving::commitRow(a.q);
    const QString first = lastChange(id);
    EXPECT_EQ(first, newestEntry(id));
    EXPECT_TRUE(first.endsWith(me)) << first.toStdString();

    // A second save, by another session: the newer one wins.
    Clerk b(*db);
    b.open();
    b.type("zavazky", QStringLiteral("10"));
    saving::commitRow(b.q);
    EXPECT_EQ(lastChange(id), newestEntry(id, QStringLiteral("nova = '10'")));
    EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit_posledni_zmena")),
              QStringLiteral("1"));

    // A save that changes nothing leaves it.
    const QString saved = lastChange(id);
    saving::commitRow(b.q);
    b.type("zavazky", QStringLiteral("10"));
    saving::commitRow(b.q);
    EXPECT_EQ(lastChange(id), saved);

    // A generation: the new application's last change is its generation.
    ASSERT_EQ(opening::generate(a.q, kIco, QStringLiteral("2018"), &calc::completeGenerated),
              opening::Generation::Generated);
    const QString generated =
        server(QStringLiteral("select id from zadost_kredit where rok = 2018"));
    EXPECT_EQ(lastChange(generated), newestEntry(generated, QStringLiteral("druh = 'generovani'")));
    EXPECT_EQ(lastChange(id), saved) << "another application's stays";

    // The order data: the application whose amount went there; the same
    // amount once more records nothing and leaves it.
    a.open(QStringLiteral("2018"));
    a.type("zadost", QStringLiteral("250"));
    saving::commitRow(a.q);
    const QString beforeOrderData = lastChange(generated);
    ASSERT_TRUE(saving::writeOrderData(a.q, kIco));
    const QString orderData = lastChange(generated);
    EXPECT_EQ(orderData, newestEntry(generated, QStringLiteral("druh = 'objednavky'")));
    EXPECT_EQ(orderData, newestEntry(generated));
    EXPECT_GE(orderData, beforeOrderData);
    ASSERT_TRUE(saving::writeOrderData(a.q, kIco));
    EXPECT_EQ(lastChange(generated), orderData);

    EXPECT_EQ(varnok::test::lastChangeDifferences(*a.connection), QStringList());

    // The chooser shows each year's last change and the company's newest.
    auto chooserSession = db->connect();
    chooser::openSession(*chooserSession);
    const std::vector<chooser::Company> companies = chooser::loadCompanies(*chooserSession);
    ASSERT_EQ(companies.size(), 1u);
    const chooser::Company &company = companies.front();
    ASSERT_EQ(company.years, (QStringList{QStringLiteral("2018"), QStringLiteral("2017")}));
    const QString account = u' ' + history::account();
    EXPECT_TRUE(company.changes.at(0).endsWith(account)) << company.changes.at(0).toStdString();
    EXPECT_TRUE(company.changes.at(1).endsWith(account)) << company.changes.at(1).toStdString();
    EXPECT_EQ(company.lastChange, company.changes.at(0));
    EXPECT_EQ(company.lastChange,
              server(QStringLiteral("select concat(date_format(kdy, '%e.%c.%Y %k:%i'), ' ', "
                                    "ucet) from zadost_kredit_posledni_zmena where zadost_id = %1")
                         .arg(generated)));
}

// Two clerks save different inputs of one application: each entry's old
// value is what the server held just before that save, and the merged
// save's recomputed figures are recorded as computed.
TEST_F(HistoryTest, TwoClerksEachEntryHoldsWhatTheServerHeldBefore) {
    Clerk a(*db), b(*db);
    a.open();
    b.open();
    a.type("prodej01", QStringLiteral("100"));
    calc::salesTotal(a.q);
    b.type("prodej02", QStringLiteral("50"));
    calc::salesTotal(b.q);
    calc::commitApplication(a.q, {});
    calc::commitApplication(b.q, {});
    EXPECT_EQ(server(QStringLiteral("select concat(prodej01, '/', prodej02, '/', prodejce) from "
                                    "zadost_kredit")),
              QStringLiteral("100/50/150"));
    const QStringList second = entries(QStringLiteral("druh = 'slouceni'"));
    EXPECT_TRUE(second.contains(QStringLiteral("prodej02|(null)|50|0|slouceni")))
        << second.join(u'\n').toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("prodejce|100|150|1|slouceni")))
        << second.join(u'\n').toStdString();
    EXPECT_FALSE(second.join(u'\n').contains(QStringLiteral("prodej01|")))
        << "the other clerk's input is not this save's change";
    const QStringList first = entries(QStringLiteral("druh = 'ulozeni'"));
    EXPECT_TRUE(first.contains(QStringLiteral("prodejce|(null)|100|1|ulozeni")))
        << first.join(u'\n').toStdString();
    // Every old value follows from the entries before it (the seeded
    // columns have none: only chains are compared here).
    const QStringList chain = varnok::test::historyReplayDifferences(*a.connection);
    for (const QString &line : chain)
        EXPECT_TRUE(line.contains(QStringLiteral("column"))) << line.toStdString();
}

// A generation records its new row, column by column, old NULL; the order
// data records kreditnavi when it changes.
TEST_F(HistoryTest, AGenerationAndTheOrderData) {
    db->exec(QStringLiteral("insert into adresar (ico, kodpar, nazevpodni, dealer) values "
                            "('123', '77', 'Statek Kouřim', '12')"));
    db->exec(QStringLiteral("update zadost_kredit set prodej01 = 500, prodejce = 500"));
    db->exec(QStringLiteral("delete from zadost_kredit_historie"));
    Clerk a(*db);
    ASSERT_EQ(opening::generate(a.q, kIco, QStringLiteral("2018"), &calc::completeGenerated),
              opening::Generation::Generated);
    const QString id = server(QStringLiteral("select id from zadost_kredit where rok = 2018"));
    EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit_historie where druh <> "
                                    "'generovani' or stara is not null or zadost_id <> %1")
                         .arg(id)),
              QStringLiteral("0"));
    EXPECT_EQ(entries(QStringLiteral("sloupec = 'prodej01_min'")),
              QStringList{QStringLiteral("prodej01_min|(null)|500|0|generovani")});
    EXPECT_EQ(entries(QStringLiteral("sloupec = 'prodejce_min'")),
              QStringList{QStringLiteral("prodejce_min|(null)|500|0|generovani")});
    // Recomputed by the completion: computed.
    EXPECT_EQ(entries(QStringLiteral("sloupec = 'prodej_min'")).value(0).section(u'|', 3, 3),
              QStringLiteral("1"));
    EXPECT_EQ(entries(QStringLiteral("sloupec = 'nazevpodni' and zadost_id = %1").arg(id)),
              QStringList{QStringLiteral("nazevpodni|(null)|Statek Kouřim|0|generovani")});
    // One entry per filled column, none for the key or an empty one.
    const auto c = db->connect();
    const ResultSet row =
        c->run(QStringLiteral("select * from zadost_kredit where id = %1").arg(id));
    int filled = 0;
    for (size_t k = 0; k < row.columns.size(); ++k)
        filled += row.columns[k].name != QLatin1String("id") && !row.rows.front()[k].isNull();
    EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit_historie")),
              QString::number(filled));

    // The order data: kreditnavi of the company, in the order data's own
    // kind; writing the same amount again records nothing.
    a.open(QStringLiteral("2018"));
    a.type("zadost", QStringLiteral("250"));
    saving::commitRow(a.q);
    ASSERT_TRUE(saving::writeOrderData(a.q, kIco));
    ASSERT_TRUE(saving::writeOrderData(a.q, kIco));
    EXPECT_EQ(entries(QStringLiteral("druh = 'objednavky'")),
              QStringList{QStringLiteral("kreditnavi|10|250|0|objednavky")});
    EXPECT_EQ(server(QStringLiteral("select concat(zadost_id, '/', rok) from "
                                    "zadost_kredit_historie where druh = 'objednavky'")),
              id + QStringLiteral("/2018"));
    EXPECT_EQ(server(QStringLiteral("select kreditnavi from adresarbor")), QStringLiteral("250"));
    const QStringList replay = varnok::test::historyReplayDifferences(*c);
    for (const QString &line : replay)
        EXPECT_FALSE(line.contains(QStringLiteral("application ") + id)) << line.toStdString();
}

// Without the tables, the program sends exactly the statements it sends
// with them, less the entries and the last changes; a database that keeps
// the history without the last changes (upgraded before they came) gets
// the entries alone. Either way nothing is reported and the chooser lists
// the applications.
TEST_F(HistoryTest, ADatabaseWithoutTheHistoryGetsTodaysStatements) {
    db->exec(QStringLiteral("insert into adresar (ico, nazevpodni) values ('123', 'Statek')"));
    auto day = [](TestDatabase &d) {
        Clerk a(d);
        QStringList sent;
        a.connection->addListener([&](const QString &sql) { sent << sql; });
        a.open();
        a.type("zavazky", QStringLiteral("9"));
        saving::commitRow(a.q);
        saving::writeOrderData(a.q, kIco);
        opening::generate(a.q, kIco, QStringLiteral("2018"), &calc::completeGenerated);
        return sent;
    };
    const QString entry = QStringLiteral("insert into zadost_kredit_historie");
    const QString last = QStringLiteral("insert into zadost_kredit_posledni_zmena");
    const QStringList with = day(*db);
    auto less = [&](const QStringList &prefixes) {
        QStringList kept;
        for (const QString &s : with)
            if (std::none_of(prefixes.begin(), prefixes.end(),
                             [&](const QString &p) { return s.startsWith(p); }))
                kept << s;
        return kept;
    };
    EXPECT_EQ(with.filter(QRegularExpression(u'^' + entry)).size(), 3)
        << "the save, the order data, the generation";
    EXPECT_EQ(with.filter(QRegularExpression(u'^' + last)).size(), 3);

    struct Case {
        const char *what;
        QStringList dropped; // tables
        QStringList notSent; // statements, by their beginning
        bool history;
    };
    const std::vector<Case> cases = {
        {"without the last changes",
         {QStringLiteral("zadost_kredit_posledni_zmena")},
         {last},
         true},
        {"without either",
         {QStringLiteral("zadost_kredit_historie"), QStringLiteral("zadost_kredit_posledni_zmena")},
         {entry, last},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase legacy;
        for (const QString &table : c.dropped)
            legacy.exec(QStringLiteral("drop table ") + table);
        legacy.exec(QStringLiteral(
            "insert into zadost_kredit (ico, rok, nazevpodni, zavazky, pozn_duvod, "
            "pozn_zajisteni, zadost, priznani) values ('123', 2017, 'Statek', 5, '', 'ručení', "
            "150, '2017-04-01')"));
        legacy.exec(QStringLiteral("insert into adresarbor (ico, kreditnavi) values ('123', 10)"));
        legacy.exec(
            QStringLiteral("insert into adresar (ico, nazevpodni) values ('123', 'Statek')"));
        QStringList without;
        EXPECT_NO_THROW(without = day(legacy));
        EXPECT_EQ(without, less(c.notSent));
        for (const QString &s : without)
            EXPECT_FALSE(s.contains(QStringLiteral("posledni_zmena"))) << s.toStdString();
        if (!c.history) {
            for (const QString &s : without)
                EXPECT_FALSE(s.contains(QStringLiteral("historie"))) << s.toStdString();
        }
        EXPECT_EQ(
            legacy.scalar(QStringLiteral("select zavazky from zadost_kredit where rok = 2017")),
            QStringLiteral("9"));
        if (c.history) {
            EXPECT_EQ(legacy.scalar(QStringLiteral("select count(*) from zadost_kredit_historie "
                                                   "where druh = 'ulozeni'")),
                      QStringLiteral("1"));
        }

        // The chooser: the years, and the last changes where the history
        // has them.
        auto chooserSession = legacy.connect();
        chooser::openSession(*chooserSession);
        std::vector<chooser::Company> companies;
        EXPECT_NO_THROW(companies = chooser::loadCompanies(*chooserSession));
        ASSERT_EQ(companies.size(), 1u);
        EXPECT_EQ(companies.front().years,
                  (QStringList{QStringLiteral("2018"), QStringLiteral("2017")}));
        ASSERT_EQ(companies.front().changes.size(), 2);
        for (const QString &change : companies.front().changes)
            EXPECT_EQ(change.endsWith(u' ' + history::account()), c.history)
                << change.toStdString();
    }
}
