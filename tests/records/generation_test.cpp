// Generating a year's application on a schema without the unique key on
// company and year: two clerks at once, a statement failing midway on
// transactional and non-transactional tables, a company listed twice.
#include "common/error.h"
#include "records/opening.h"
#include "records/query.h"
#include "tests/support/testdb.h"

#include <atomic>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

using namespace varnok;
using varnok::opening::Generation;
using varnok::test::TestDatabase;

namespace {

// One clerk's session: its own connection and dataset.
struct Clerk {
    // Each Clerk opens its own connection, and the query is built on that connection's pointer.
    // This needs `connection` to be declared before `query`, because members are initialized in
    // declaration order, not in the order of the initializer list.
    explicit Clerk(const TestDatabase &db) : connection(db.connect()), query(connection.get()) {}
    Generation generate(const QString &year) {
        // Always company "123", the one SetUp puts into adresar with dealer '12'. Only the year
        // varies between calls.
        return opening::generate(query, QStringLiteral("123"), year);
    }
    // Owns the connection that `query` points into. Keep it declared above `query` so it is built
    // first and destroyed last.
    std::unique_ptr<ZConnection> connection;
    ZQuery query;
};

class GenerationTest : public ::testing::Test {
protected:
    // Each test starts from a fresh TestDatabase after the server check. It holds one company with
    // dealer 12 ('Sever') and one 2017 application with prodej01 = 500, which generations for
    // later years draw on.
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        db = std::make_unique<TestDatabase>();
        // Without this index the schema no longer refuses a second row for the same ico and rok.
        // Any single-row result then comes from the generation itself.
        db->exec(QStringLiteral("alter table zadost_kredit drop index zadost_kredit_ico_rok"));
        db->exec(QStringLiteral(
            "insert into adresar (ico, kodpar, nazevpodni, dealer) values ('123', '77', "
            "'Statek Kouřim', '12')"));
        db->exec(QStringLiteral("insert into dealertopc (dealer, jmeno) values ('12', 'Sever')"));
        db->exec(QStringLiteral("insert into zadost_kredit (ico, rok, prodej01, dealer) values "
                                "('123', 2017, 500, '12')"));
    }
    // Returns count(*) as text, so callers compare with "0" or "1" rather than an int.
    QString rows(int year) {
        return db->scalar(
            QStringLiteral("select count(*) from zadost_kredit where rok = %1").arg(year));
    }
    // is_free_lock returns 1 when nobody holds the named lock. For year 2018 the name is
    // 'varnok05/' + database() + '/123/2018'.
    QString lockFree(int year) {
        return db->scalar(
            QStringLiteral("select is_free_lock(concat('varnok05/', database(), '/123/%1'))")
                .arg(year));
    }

    std::unique_ptr<TestDatabase> db;
};

} // namespace

// Eight independent races, one per year from 2018 to 2025, reusing the same two sessions.
TEST_F(GenerationTest, TwoClerksAtOnceMakeOneRowAndTheSecondGetsIt) {
    Clerk a(*db), b(*db);
    for (int year = 2018; year < 2026; ++year) {
        SCOPED_TRACE(year);
        const QString text = QString::number(year);
        // Each side increments `ready` and then spins until both have arrived. This makes the two
        // generate calls start as close together as the scheduler allows.
        std::atomic<int> ready{0};
        Generation outcomeA{}, outcomeB{};
        QString errorA, errorB;
        // Captures `text` and the outcome and error slots by reference. A SqlError is stored
        // rather than thrown, so it cannot escape the thread.
        auto run = [&](Clerk &clerk, Generation *outcome, QString *error) {
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            try {
                *outcome = clerk.generate(text);
            } catch (const SqlError &e) {
                *error = e.message();
            }
        };
        // Clerk b runs on a second thread while clerk a runs on this one. The join comes before
        // any checks read the slots.
        std::thread other(run, std::ref(b), &outcomeB, &errorB);
        run(a, &outcomeA, &errorA);
        other.join();
        EXPECT_TRUE(errorA.isEmpty()) << errorA.toStdString();
        EXPECT_TRUE(errorB.isEmpty()) << errorB.toStdString();
        EXPECT_EQ(rows(year), QStringLiteral("1"));
        // The pair must add up to one Generated plus one Existing, so the check accepts either
        // clerk as the winner. The stream prints both values when it fails.
        EXPECT_EQ(int(outcomeA) + int(outcomeB),
                  int(Generation::Generated) + int(Generation::Existing))
            << int(outcomeA) << " " << int(outcomeB);
        // The generation's named lock must be released by the end, for the winner and for the one
        // that found the row.
        EXPECT_EQ(lockFree(year), QStringLiteral("1"));
    }
    // After the race loop, the 2018 row carries the 2017 prodej01 (500) as prodej01_min. Its
    // dealer reads 'Sever/12', built from dealertopc.jmeno and the dealer code.
    EXPECT_EQ(db->scalar(QStringLiteral("select concat(prodej01_min, '|', dealer) from "
                                        "zadost_kredit where rok = 2018")),
              QStringLiteral("500|Sever/12"))
        << "the row is complete";
}

TEST_F(GenerationTest, AStatementFailingMidwayLeavesNoRowAndFreesTheLock) {
    // Another program holds the dealer table: the second statement, after
    // the insert, waits for it until the lock wait timeout.
    std::unique_ptr<ZConnection> holder = db->connect();
    struct Case {
        const char *engine;
        // InnoDB rolls the insert back by itself. On MyISAM the row has to be deleted, and the
        // message then names MyISAM.
        bool deletedRow; // the message tells that the row had to be deleted
    };
    for (const Case c : {Case{"InnoDB", false}, Case{"MyISAM", true}}) {
        SCOPED_TRACE(c.engine);
        db->exec(
            QStringLiteral("alter table zadost_kredit engine = %1").arg(QLatin1String(c.engine)));
        // A write lock held by another session makes the clerk's statement that touches dealertopc
        // wait.
        holder->run(QStringLiteral("lock tables dealertopc write"));
        Clerk clerk(*db);
        // One second, so the wait fails almost at once instead of after the server's default
        // timeout.
        clerk.connection->run(QStringLiteral("set session lock_wait_timeout = 1"));
        QString message;
        try {
            clerk.generate(QStringLiteral("2018"));
        } catch (const SqlError &e) {
            message = e.message();
        }
        // Czech for "the application row for 2018 could not be generated, nothing of it remained
        // saved". Both engines must report this outcome.
        EXPECT_TRUE(message.startsWith(QStringLiteral(
            "Větu žádosti pro rok 2018 se nepodařilo vygenerovat, nic z ní nezůstalo uloženo.")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("SQL chyba:"))) << message.toStdString();
        EXPECT_EQ(message.contains(QStringLiteral("MyISAM")), c.deletedRow)
            << message.toStdString();
        // Whatever the engine, the failure leaves no row, no held named lock and no open
        // transaction on the clerk's connection.
        EXPECT_EQ(rows(2018), QStringLiteral("0"));
        EXPECT_EQ(lockFree(2018), QStringLiteral("1"));
        EXPECT_FALSE(clerk.connection->transactionOpen());

        // The same session generates once the table is free.
        holder->run(QStringLiteral("unlock tables"));
        // The same Clerk succeeds once the table is unlocked, so the failure did not leave its
        // session unusable.
        EXPECT_EQ(clerk.generate(QStringLiteral("2018")), Generation::Generated);
        EXPECT_EQ(rows(2018), QStringLiteral("1"));
        // Clears 2018 so the next engine's case starts with zero rows.
        db->exec(QStringLiteral("delete from zadost_kredit where rok = 2018"));
    }
}

// The connection is killed while the generation waits after its insert:
// on tables that cannot roll back the half row stays, and the message
// must not say that nothing was kept.
TEST_F(GenerationTest, AConnectionLostMidwayIsNotReportedAsNothingKept) {
    // `holder` keeps dealertopc write-locked so the clerk's generation blocks after its insert.
    std::unique_ptr<ZConnection> holder = db->connect();
    for (const char *engine : {"InnoDB", "MyISAM"}) {
        SCOPED_TRACE(engine);
        db->exec(
            QStringLiteral("alter table zadost_kredit engine = %1").arg(QLatin1String(engine)));
        holder->run(QStringLiteral("lock tables dealertopc write"));
        Clerk clerk(*db);
        // The clerk's own connection id is read through its dataset, so the killer can target
        // exactly that session.
        clerk.query.sql().clear();
        clerk.query.sql() << QStringLiteral("select connection_id()");
        clerk.query.open();
        const QString id = clerk.query.field(0).asString();
        clerk.query.close();
        // Polls the process list at most 200 times, 25 ms apart (about 5 s), waiting for a state
        // mentioning a lock. It then kills the connection even if no wait was seen, so the test
        // cannot hang.
        std::thread killer([&] {
            // Until the clerk waits for the dealer table, after its insert.
            std::unique_ptr<ZConnection> admin = db->connect();
            ZQuery probe(admin.get());
            for (int i = 0; i < 200; ++i) {
                probe.sql().clear();
                probe.sql() << QStringLiteral("select count(*) from information_schema.processlist "
                                              "where id = %1 and state like '%%lock%%'")
                                   .arg(id);
                probe.open();
                const bool waiting = probe.field(0).asInteger() > 0;
                probe.close();
                if (waiting)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            admin->run(QStringLiteral("kill connection %1").arg(id));
        });
        QString message;
        try {
            clerk.generate(QStringLiteral("2018"));
        } catch (const SqlError &e) {
            message = e.message();
        }
        // Joined before unlocking, so the kill happens while the table is still held.
        killer.join();
        holder->run(QStringLiteral("unlock tables"));
        // The outcome on the server decides what the message may say. When a row stayed, the
        // "nothing kept" wording must be absent; when none stayed, it must be present.
        const bool kept = rows(2018) != QStringLiteral("0");
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(message.contains(QStringLiteral("nic z ní nezůstalo uloženo")), !kept)
            << message.toStdString();
        db->exec(QStringLiteral("delete from zadost_kredit where rok = 2018"));
    }
}

TEST_F(GenerationTest, ACompanyListedTwiceOrNotAtAllGetsNoRow) {
    // Dropping the primary key lets '123' be inserted a second time, giving a company listed
    // twice.
    db->exec(QStringLiteral("alter table adresar drop primary key"));
    db->exec(QStringLiteral("insert into adresar (ico, nazevpodni) values ('123', 'Podruhé')"));
    struct Case {
        const char *what;
        const char *ico;
        const char *uniqueKey; // added before the case, or nullptr
        Generation expected;
    };
    // The second case adds the (ico, rok) unique key back and must still give ListedTwice with no
    // row. Case '999' is absent from adresar altogether.
    const Case cases[] = {
        {"listed twice", "123", nullptr, Generation::ListedTwice},
        {"listed twice, unique key", "123",
         "alter table zadost_kredit add unique key zadost_kredit_ico_rok (ico, rok)",
         Generation::ListedTwice},
        {"not listed", "999", nullptr, Generation::NotInAddressBook},
    };
    // One Clerk serves every case, so each case also checks that the previous one left no
    // transaction open.
    Clerk clerk(*db);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The key is added before that case and stays for the ones after it.
        if (c.uniqueKey)
            db->exec(QString::fromLatin1(c.uniqueKey));
        EXPECT_EQ(
            opening::generate(clerk.query, QString::fromLatin1(c.ico), QStringLiteral("2018")),
            c.expected);
        EXPECT_EQ(rows(2018), QStringLiteral("0"));
        EXPECT_FALSE(clerk.connection->transactionOpen());
    }
}

// A generation that fails removes only the row it inserted, by its id: a
// row of another clerk for the same company and year (its number written
// in other letters or with a blank, which the table takes for the same
// company) stays, whether the table rolled back or not, and whatever
// engine the temporary tables have.
TEST_F(GenerationTest, AFailedGenerationRemovesOnlyItsOwnRow) {
    struct Case {
        const char *what;
        const char *engine;
        const char *temporaryEngine;
    };
    const Case cases[] = {
        {"transactional table, Aria temporary tables", "InnoDB", "Aria"},
        {"table without transactions", "MyISAM", "MyISAM"},
    };
    // 'cz123' differs from 'CZ123 ' only in case and a trailing blank, which the table compares as
    // the same company.
    db->exec(QStringLiteral("insert into adresar (ico, kodpar, nazevpodni) values ('cz123', '77', "
                            "'Statek Malé Písmeno')"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The table is emptied for 2019 before each case, because the other clerk's row from the
        // previous case stays.
        db->exec(QStringLiteral("delete from zadost_kredit where rok = 2019"));
        db->exec(
            QStringLiteral("alter table zadost_kredit engine = %1").arg(QLatin1String(c.engine)));
        Clerk a(*db);
        // Sets the engine that this session's temporary tables are created with.
        a.connection->run(QStringLiteral("set session default_tmp_storage_engine = %1")
                              .arg(QLatin1String(c.temporaryEngine)));
        auto other = db->connect();
        QString error;
        try {
            // The callback runs midway through the generation, after its insert. It has a second
            // session insert a row for the same company and year, then throws.
            opening::generate(
                a.query, QStringLiteral("cz123"), QStringLiteral("2019"), [&](ZQuery &) {
                    other->run(QStringLiteral("insert into zadost_kredit (ico, rok, zadost) values "
                                              "('CZ123 ', 2019, 777)"));
                    throw Error(QStringLiteral("výpadek uprostřed"));
                });
        } catch (const SqlError &e) {
            error = e.message();
        }
        // The plain Error thrown inside the callback reaches the caller as a SqlError whose
        // message keeps the original text.
        EXPECT_TRUE(error.contains(QStringLiteral("výpadek uprostřed"))) << error.toStdString();
        // Exactly one 2019 row must remain, and the check below shows it is the other session's
        // row (zadost 777).
        EXPECT_EQ(rows(2019), QStringLiteral("1"));
        EXPECT_EQ(db->scalar(QStringLiteral("select zadost from zadost_kredit where rok = 2019")),
                  QStringLiteral("777"))
            << "the other clerk's row stays";
    }
}

// Two spellings of one company number share the generation's lock.
TEST_F(GenerationTest, OneLockForTheCompanyAsTheTableComparesIt) {
    auto holder = db->connect();
    // Builds the name from upper(rtrim("CZ9 ")), which gives "CZ9", cuts it to 64 characters and
    // uses a zero timeout, so get_lock returns at once.
    holder->run(QStringLiteral("select get_lock(left(concat(\"varnok05/\", database(), \"/\", "
                               "upper(rtrim(\"CZ9 \")), \"/\", \"2019\"), 64), 0)"));
    // is_used_lock under the plain 'CZ9' spelling is not null, so both spellings resolve to the
    // same lock.
    EXPECT_EQ(db->scalar(QStringLiteral("select is_used_lock(concat('varnok05/', database(), "
                                        "'/CZ9/2019')) is not null")),
              QStringLiteral("1"));
}

// "Zrušit" while another clerk's generation holds the lock is a cancel,
// not a lock that another clerk held for the whole wait.
TEST_F(GenerationTest, ACancelledLockWaitIsReportedAsACancel) {
    auto holder = db->connect();
    // Another session holds the lock for company 123 and year 2019, so the clerk's generation has
    // to wait for it.
    holder->run(QStringLiteral("select get_lock(concat('varnok05/', database(), '/123/2019'), 0)"));
    Clerk a(*db);
    bool asked = false;
    // The first call returns false, standing for the "Zrušit" button. Any later call waits up to
    // 10 s for the socket to become readable.
    a.connection->setWaitHandler([&](int socket, int) {
        if (!asked) {
            asked = true;
            return false; // "Zrušit"
        }
        pollfd p{socket, POLLIN, 0};
        return ::poll(&p, 1, 10000) == 1;
    });
    QString error;
    try {
        a.generate(QStringLiteral("2019"));
    } catch (const SqlError &e) {
        error = e.message();
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(error.contains(QStringLiteral("zrušeno"))) << error.toStdString();
    // The reply must not carry the "30 s" wording. The comment above the test ties that wording to
    // a lock another clerk held for the whole wait.
    EXPECT_FALSE(error.contains(QStringLiteral("30 s"))) << error.toStdString();
    // A cancelled wait leaves no 2019 row behind.
    EXPECT_EQ(rows(2019), QStringLiteral("0"));
}

// Where the server refuses temporary tables inside a transaction, the
// generation runs without one; otherwise all in one, completed before the
// commit.
TEST(GenerationPlan, FollowsWhetherTheServerTakesTemporaryTablesInATransaction) {
    // Three single-statement groups. Only the first is an insert.
    const std::vector<QStringList> statements{{QStringLiteral("insert a")},
                                              {QStringLiteral("create temporary table t")},
                                              {QStringLiteral("update b")}};
    // Renders each step as a string: a completion step as "<complete>", otherwise its statement
    // words joined by spaces, with "*" added to the step marked as inserting the row.
    auto texts = [](const std::vector<opening::GenerationStep> &plan) {
        QStringList out;
        for (const opening::GenerationStep &s : plan)
            out << (s.completeRow ? QStringLiteral("<complete>")
                                  : s.statement.join(u' ') +
                                        (s.insertsRow ? QStringLiteral("*") : QString()));
        return out;
    };
    // With the second argument true, the plan is wrapped in start transaction and commit, and
    // completion comes before the commit. Only "insert a" is marked as the row's insert.
    EXPECT_EQ(texts(opening::generationPlan(statements, true, true)),
              QStringLiteral("start transaction|insert a*|create temporary table t|update "
                             "b|<complete>|commit")
                  .split(u'|'));
    // With the second argument false, the same steps run without start transaction or commit.
    EXPECT_EQ(texts(opening::generationPlan(statements, false, true)),
              QStringLiteral("insert a*|create temporary table t|update b|<complete>").split(u'|'));
    // With the third argument also false, the plan has no completion step.
    EXPECT_EQ(texts(opening::generationPlan(statements, false, false)),
              QStringLiteral("insert a*|create temporary table t|update b").split(u'|'));
}
