#include "common/error.h"
#include "records/hostlist.h"
#include "records/query.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

using namespace varnok;
using varnok::test::ServerSettings;
using varnok::test::TestDatabase;

namespace {

QString joined(const std::vector<ServerAddress> &list) {
    QStringList parts;
    for (const ServerAddress &a : list)
        parts << QStringLiteral("<%1>:%2").arg(a.host).arg(a.port);
    return parts.join(u' ');
}

} // namespace

TEST(HostList, EntriesPortsAndTheDefaultPort) {
    struct Case {
        const char *ip;
        int sqlPort;
        const char *expected;
    };
    const Case cases[] = {
        // One host as today: taken as written, SQLport or 3306.
        {"db.kancelar.local", 0, "<db.kancelar.local>:3306"},
        {"db.kancelar.local", 3307, "<db.kancelar.local>:3307"},
        {"", 0, "<>:3306"},
        {" db ", 0, "< db >:3306"},
        // host:port overrides SQLport for that host only.
        {"db1:33071", 3306, "<db1>:33071"},
        {"127.0.0.1:33071,127.0.0.1:33072,127.0.0.1:33073", 0,
         "<127.0.0.1>:33071 <127.0.0.1>:33072 <127.0.0.1>:33073"},
        {"db1, db2:4000 ,db3", 3310, "<db1>:3310 <db2>:4000 <db3>:3310"},
        // IPv6: bare (default port) or in brackets with a port.
        {"::1", 0, "<::1>:3306"},
        {"[::1]:3308,[fe80::1]", 3309, "<::1>:3308 <fe80::1>:3309"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(joined(serverAddresses(QString::fromUtf8(c.ip), c.sqlPort)),
                  QString::fromUtf8(c.expected))
            << c.ip;
}

TEST(HostList, AWrongEntryIsNamed) {
    struct Case {
        const char *ip, *named;
    };
    const Case cases[] = {
        {"db1:abc", "„abc“"},    {"db1:0", "„0“"},    {"db1:70000", "„70000“"},
        {"db1,,db2", "prázdná"}, {"db1,", "prázdná"}, {":3306", "chybí jméno"},
        {"[::1", "chybí „]“"},
    };
    for (const Case &c : cases) {
        try {
            serverAddresses(QString::fromUtf8(c.ip), 0);
            ADD_FAILURE() << c.ip << " accepted";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.named)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.ip))) << e.message().toStdString();
        }
    }
}

TEST(HostList, ServerAddressText) {
    EXPECT_EQ((ServerAddress{QStringLiteral("db1"), 3306}).text(), QStringLiteral("db1:3306"));
    EXPECT_EQ((ServerAddress{QStringLiteral("::1"), 3307}).text(), QStringLiteral("[::1]:3307"));
}

// Nothing listens on port 1 of loopback, nor on 127.0.0.2's port 1: the
// servers before the test server are tried in order and passed over, and
// the connection says which server it is on. The same at a reconnect.
TEST(HostList, TheFirstServerThatAnswersIsTakenAtConnectAndReconnect) {
    VARNOK_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("insert into zadost_kredit (ico, rok, zavazky) values ('1', 2017, 10)"));
    ZConnection conn;
    db.configure(conn);
    const ServerSettings &s = db.server();
    conn.HostName =
        QStringLiteral("127.0.0.1:1, 127.0.0.2:1,%1:%2,127.0.0.1:1").arg(s.host).arg(s.port);
    conn.Port = 1;
    ZQuery q(&conn);
    q.setSqlText(QStringLiteral("set names cp1250"));
    q.execSQL();
    EXPECT_EQ(conn.server().text(), QStringLiteral("%1:%2").arg(s.host).arg(s.port));
    q.setSqlText(QStringLiteral("select connection_id()"));
    q.open();
    const QString id = q.field(0).asString();

    db.exec(QStringLiteral("kill connection %1").arg(id));
    q.setSqlText(QStringLiteral("select 1"));
    EXPECT_THROW(q.open(), SqlError); // lost and restored; the select is not repeated
    EXPECT_TRUE(conn.connected());
    EXPECT_EQ(conn.server().port, unsigned(s.port));
    q.setSqlText(QStringLiteral("select zavazky from zadost_kredit"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 10);
    EXPECT_FALSE(conn.onCluster());
}

TEST(HostList, NoServerAnswersAndEachIsNamed) {
    ZConnection conn;
    conn.HostName = QStringLiteral("127.0.0.1:1,127.0.0.1:2");
    conn.TimeoutSeconds = 2;
    try {
        conn.connect();
        FAIL() << "connected";
    } catch (const SqlError &e) {
        // What to do in Czech first, then the servers with their texts.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Žádný z databázových serverů ze "
                                                          "seznamu IP= v souboru varnok05.ini "
                                                          "neodpovídá.")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(
            QStringLiteral("\nSQL chyba: žádný z databázových serverů neodpovídá:\n")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1:1: ")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1:2: ")));
    }
    EXPECT_FALSE(conn.connected());
    // A list that cannot be read is reported before anything is tried.
    conn.HostName = QStringLiteral("127.0.0.1:x");
    try {
        conn.connect();
        FAIL() << "connected";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("„x“"))) << e.message().toStdString();
    }
}
