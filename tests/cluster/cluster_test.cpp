// The program's records on a three-node Galera cluster (scripts/cluster.sh):
// the list of servers, a node that stops or is cut off, the session's
// causality setting, certification conflicts of a save and of the order
// data, and the generation race on two nodes with and without the unique
// key. Other clerks are real sessions on other nodes.
#include "common/error.h"
#include "records/opening.h"
#include "records/query.h"
#include "records/saving.h"
#include "tests/support/cluster.h"

#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

const QString kRowSelect =
    QStringLiteral("select * from zadost_kredit where ico = \"1\" and rok = \"2017\"");

// A connection to one node only: another clerk's program there.
std::unique_ptr<ZConnection> onNode(const TestDatabase &db, int node) {
    auto c = db.connect();
    const ServerSettings s = Cluster::node(node);
    c->HostName = s.host;
    c->Port = s.port;
    // A read waits until the node has applied what the cluster committed
    // (the rows of SetUp); an update alone would not.
    c->run(QStringLiteral("select count(*) from zadost_kredit"));
    return c;
}

// What a node has stored, read there.
QString storedOn(const TestDatabase &db, int node, const QString &sql) {
    auto c = onNode(db, node);
    const ResultSet r = c->run(sql);
    return r.rows.empty() || r.rows.front().front().isNull()
               ? QString()
               : QString::fromLatin1(r.rows.front().front());
}

class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_CLUSTER();
        Cluster::ensureAllRunning();
        m_db = std::make_unique<TestDatabase>(Cluster::settings(), false);
        m_db->exec(QStringLiteral("insert into zadost_kredit (ico, rok, zavazky, zadost) values "
                                  "('1', 2017, 5, 150)"));
        m_db->exec(QStringLiteral("insert into adresarbor (ico, kreditnavi) values ('1', 0)"));
        m_db->exec(QStringLiteral("insert into adresar (ico, kodpar, nazevpodni) values ('2', "
                                  "'K2', 'Druha s.r.o.')"));
    }
    void TearDown() override {
        m_db.reset();
        if (Cluster::available())
            Cluster::ensureAllRunning();
    }

    // The clerk's window: the row opened through the list, in a
    // transaction, one input edited.
    void openAndEdit(ZConnection &c, ZQuery &q) {
        c.run(QStringLiteral("set names cp1250"));
        c.run(QStringLiteral("start transaction"));
        q.setSqlText(kRowSelect);
        q.open();
        q.edit();
        q.fieldByName(QStringLiteral("zavazky")).setAsString(QStringLiteral("9"));
    }

    std::unique_ptr<TestDatabase> m_db;
};

} // namespace

TEST_F(ClusterTest, TheSessionWaitsForAcknowledgedCommits) {
    auto c = m_db->connect();
    QStringList heard;
    c->addListener([&heard](const QString &sql) { heard << sql; });
    c->run(QStringLiteral("set names cp1250"));
    EXPECT_TRUE(c->onCluster());
    EXPECT_EQ(c->server().port, unsigned(Cluster::port(1)));
    EXPECT_TRUE(heard.contains(QStringLiteral("set session wsrep_sync_wait = 1")))
        << heard.join(u'\n').toStdString();
    EXPECT_EQ(c->run(QStringLiteral("select @@session.wsrep_sync_wait")).rows.front().front(),
              QByteArray("1"));
    // A commit on node 3 is seen at once by the next read on node 1.
    auto other = onNode(*m_db, 3);
    // Its own read waits for the row inserted through node 1 (an update
    // alone would not).
    EXPECT_EQ(other->run(QStringLiteral("select zavazky from zadost_kredit")).rows.front().front(),
              QByteArray("5"));
    for (int i = 0; i < 20; ++i) {
        other->run(QStringLiteral("update zadost_kredit set zavazky = %1").arg(100 + i));
        EXPECT_EQ(c->run(QStringLiteral("select zavazky from zadost_kredit")).rows.front().front(),
                  QByteArray::number(100 + i));
    }
}

// The node under an edit stops: the save fails once with the lost
// connection, the values stay, and the next save completes on the next
// node of the list with a fresh read and merge of what another clerk
// saved meanwhile.
TEST_F(ClusterTest, ANodeThatStopsUnderAnEditLeavesTheSaveToTheNext) {
    auto c = m_db->connect();
    ZQuery q(c.get());
    openAndEdit(*c, q);
    ASSERT_EQ(c->server().port, unsigned(Cluster::port(1)));

    Cluster::stopNode(1);
    onNode(*m_db, 3)->run(QStringLiteral("update zadost_kredit set pozn_duvod = 'kolega'"));

    try {
        saving::commitRow(q);
        FAIL() << "saved on a stopped node";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Spojení se serverem bylo obnoveno")))
            << e.message().toStdString();
    }
    EXPECT_EQ(c->server().port, unsigned(Cluster::port(2)));
    EXPECT_EQ(q.fieldByName(QStringLiteral("zavazky")).asString(), QStringLiteral("9"));
    EXPECT_TRUE(q.modified());

    saving::commitRow(q);
    EXPECT_EQ(storedOn(*m_db, 3,
                       QStringLiteral("select concat(zavazky, '/', pozn_duvod) from "
                                      "zadost_kredit")),
              QStringLiteral("9/kolega"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("pozn_duvod")).asString(), QStringLiteral("kolega"));
}

// A node cut off from the others still answers, but takes no statement:
// the list passes over it, at connect and when it is cut off later.
TEST_F(ClusterTest, ANodeCutOffIsPassedOver) {
    Cluster::isolateNode(1, true);
    auto c = m_db->connect();
    c->run(QStringLiteral("set names cp1250"));
    EXPECT_EQ(c->server().port, unsigned(Cluster::port(2)));
    EXPECT_EQ(c->run(QStringLiteral("select zavazky from zadost_kredit")).rows.front().front(),
              QByteArray("5"));
    Cluster::isolateNode(1, false);

    // Connected to node 1 again; it is cut off under an open row.
    auto d = m_db->connect();
    ZQuery q(d.get());
    openAndEdit(*d, q);
    ASSERT_EQ(d->server().port, unsigned(Cluster::port(1)));
    Cluster::isolateNode(1, true);
    EXPECT_THROW(saving::commitRow(q), SqlError);
    EXPECT_EQ(d->server().port, unsigned(Cluster::port(2)));
    saving::commitRow(q);
    Cluster::isolateNode(1, false);
    EXPECT_EQ(storedOn(*m_db, 1, QStringLiteral("select zavazky from zadost_kredit")),
              QStringLiteral("9"));
}

// Another clerk on node 2 commits the same row between this save's read
// under lock and its write (the statement listener runs just before each
// statement is sent): the certification conflict repeats the save once at
// once, which merges the other clerk's value. Two conflicts in a row are
// reported, and the values stay.
TEST_F(ClusterTest, ACertificationConflictOfASaveIsRepeatedOnce) {
    struct Case {
        int conflicts;
        bool saved;
    };
    for (const Case k : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(k.conflicts);
        m_db->exec(QStringLiteral("update zadost_kredit set zavazky = 5, pozn_duvod = null"));
        auto c = m_db->connect();
        ZQuery q(c.get());
        openAndEdit(*c, q);
        auto other = onNode(*m_db, 2);
        int interfered = 0;
        c->addListener([&](const QString &sql) {
            if (sql.startsWith(QStringLiteral("update `zadost_kredit`")) &&
                interfered < k.conflicts) {
                ++interfered;
                other->run(QStringLiteral("update zadost_kredit set pozn_duvod = 'kolega %1'")
                               .arg(interfered));
            }
        });
        QString error;
        try {
            saving::commitRow(q);
        } catch (const SqlError &e) {
            error = e.message();
            EXPECT_EQ(e.code(), 1213);
        }
        EXPECT_EQ(interfered, k.conflicts);
        EXPECT_EQ(c->certificationConflicts(), k.conflicts);
        const QString stored = storedOn(
            *m_db, 3, QStringLiteral("select concat(zavazky, '/', pozn_duvod) from zadost_kredit"));
        if (k.saved) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(stored, QStringLiteral("9/kolega 1"));
            EXPECT_FALSE(q.modified());
        } else {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Záznam současně měnil jiný uživatel")))
                << error.toStdString();
            EXPECT_EQ(stored, QStringLiteral("5/kolega 2"));
            EXPECT_EQ(q.fieldByName(QStringLiteral("zavazky")).asString(), QStringLiteral("9"));
            EXPECT_TRUE(q.modified());
            EXPECT_FALSE(c->transactionOpen());
        }
    }
}

// Another node's commit ends this node's transaction between two of the
// save's statements, and the server tells it on the next statement,
// whichever it is: here the look at the update's warnings (a price with
// more decimals than its column: a note). Passed over, the statements
// after it would run outside any transaction, and the save would be
// reported as made while its update was undone. It is repeated instead.
TEST_F(ClusterTest, AConflictToldToTheWarningsLookRepeatsTheSave) {
    auto c = m_db->connect();
    ZQuery q(c.get());
    openAndEdit(*c, q);
    q.fieldByName(QStringLiteral("prod01_nahe")).setAsFloat(1.125);
    auto other = onNode(*m_db, 2);
    auto sameNode = onNode(*m_db, 1);
    int interfered = 0;
    c->addListener([&](const QString &sql) {
        if (sql == QLatin1String("show warnings") && interfered++ == 0) {
            other->run(QStringLiteral("update zadost_kredit set pozn_duvod = 'kolega'"));
            // Returns once node 1 has applied it, which ends this
            // session's transaction (it holds the row's lock).
            sameNode->run(QStringLiteral("select count(*) from zadost_kredit"));
        }
    });
    saving::commitRow(q);
    EXPECT_GE(interfered, 1);
    EXPECT_EQ(c->certificationConflicts(), 1);
    EXPECT_EQ(storedOn(*m_db, 3,
                       QStringLiteral("select concat(zavazky, '/', prod01_nahe, '/', "
                                      "pozn_duvod) from zadost_kredit")),
              QStringLiteral("9/1.13/kolega"));
    EXPECT_FALSE(q.modified());
}

TEST_F(ClusterTest, ACertificationConflictOfTheOrderDataIsRepeatedOnce) {
    auto c = m_db->connect();
    ZQuery q(c.get());
    openAndEdit(*c, q);
    saving::commitRow(q);
    auto other = onNode(*m_db, 2);
    int interfered = 0;
    // Just before this session's commit, its update of the order data
    // done on node 1 only, another clerk commits the same record on node 2.
    c->addListener([&](const QString &sql) {
        if (sql == QLatin1String("commit") && interfered++ == 0)
            other->run(QStringLiteral("update adresarbor set kreditnavi = 1 where ico = '1'"));
    });
    EXPECT_TRUE(saving::writeOrderData(q, QStringLiteral("1")));
    EXPECT_EQ(interfered, 2);
    EXPECT_EQ(c->certificationConflicts(), 1);
    EXPECT_EQ(storedOn(*m_db, 3, QStringLiteral("select kreditnavi from adresarbor")),
              QStringLiteral("150"));
}

// Two clerks generate the same application at once on two nodes, whose
// named locks know nothing of each other: the unique key lets one row
// win, and the other clerk gets that row. Without the key a cluster
// refuses to generate at all.
TEST_F(ClusterTest, TheGenerationRaceOnTwoNodesMakesOneRowOrIsRefused) {
    const QString ico = QStringLiteral("2"), year = QStringLiteral("2018");
    const QString count = QStringLiteral("select count(*) from zadost_kredit where ico = '2'");
    // The other node's row comes just before this session's insert, its
    // commit, or its first look for the change history (asked on the
    // connection's first need, here inside the generation's transaction):
    // the server tells the conflict on whichever statement comes next.
    for (const char *step :
         {"insert", "commit", "select lower(table_name) from information_schema.tables"}) {
        SCOPED_TRACE(step);
        m_db->exec(QStringLiteral("delete from zadost_kredit where ico = '2'"));
        auto a = m_db->connect();
        auto b = onNode(*m_db, 2);
        auto sameNode = onNode(*m_db, 1);
        ZQuery qa(a.get()), qb(b.get());
        opening::Generation other = opening::Generation::NotInAddressBook;
        bool done = false;
        a->addListener([&](const QString &sql) {
            if (!done && sql.startsWith(QLatin1String(step))) {
                done = true;
                other = opening::generate(qb, ico, year);
                // Node 1 has applied it once this read returns.
                sameNode->run(QStringLiteral("select count(*) from zadost_kredit"));
            }
        });
        const opening::Generation mine = opening::generate(qa, ico, year, [](ZQuery &) {});
        EXPECT_EQ(other, opening::Generation::Generated);
        EXPECT_EQ(mine, opening::Generation::Existing);
        EXPECT_EQ(storedOn(*m_db, 3, count), QStringLiteral("1"));
        opening::selectRow(qa, ico, year);
        EXPECT_EQ(qa.fieldByName(QStringLiteral("nazevpodni")).asString(),
                  QStringLiteral("Druha s.r.o."));
    }

    m_db->exec(QStringLiteral("delete from zadost_kredit where ico = '2'"));
    m_db->exec(QStringLiteral("alter table zadost_kredit drop index zadost_kredit_ico_rok"));
    auto a = m_db->connect();
    ZQuery qa(a.get());
    try {
        opening::generate(qa, ico, year);
        FAIL() << "generated without the unique key";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nemá jedinečný klíč")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("upgrade.sql")));
    }
    EXPECT_EQ(storedOn(*m_db, 3, count), QStringLiteral("0"));
}
