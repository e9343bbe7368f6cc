/*
 * Checks ZConnection's messages and session setup, mostly against a live server that
 * VARNOK_REQUIRE_SERVER demands. A failed connect yields two lines: a Czech sentence naming the
 * settings file, then "SQL chyba: " with the server's text. A listener added with addListener
 * records every statement sent, and the tests compare those lists to pin the exact setup
 * statements and their order after connecting and reconnecting. Other tests cover a missing client
 * library, the built-in defaults, a restored connection that keeps the dataset's edits, and a
 * server that rejects the binlog_format probe.
 */
#include "common/error.h"
#include "records/query.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

using namespace varnok;
using varnok::test::ServerSettings;
using varnok::test::TestDatabase;

namespace {

// Returns the message of the Error thrown by connect(), or an empty string if the connect
// succeeded.
QString connectError(ZConnection &c) {
    try {
        c.connect();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Three kinds of connect failure, each expected to give exactly two lines: the lead sentence
// together with the settings file path, then the server's own error text after "SQL chyba: ".
TEST(Connection, ConnectFailuresCarryTheServersText) {
    VARNOK_REQUIRE_SERVER();
    const ServerSettings s = ServerSettings::fromEnvironment();
    struct Case {
        const char *what;
        QString host, user, password, database;
        int port;
        const char *expected;
        const char *lead; // the Czech sentence before the server's text
    };
    const Case cases[] = {
        {"wrong password", s.host, s.user, QStringLiteral("spatne"), QStringLiteral("varnok_ram"),
         s.port, "Access denied", "Databázový server odmítl přihlášení programu"},
        {"unknown database", s.host, s.user, s.password, QStringLiteral("neni_takova"), s.port,
         "Unknown database", "Na databázovém serveru není databáze programu"},
        // Port 1 on loopback: nothing listens there.
        {"closed port", QStringLiteral("127.0.0.1"), s.user, s.password,
         QStringLiteral("varnok_ram"), 1, "Can't connect", "Databázový server neodpovídá"},
    };
    // A fresh connection for each case, so that no state from an earlier failure carries over.
    for (const Case &c : cases) {
        ZConnection conn;
        conn.HostName = c.host;
        conn.User = c.user;
        conn.Password = c.password;
        conn.Database = c.database;
        conn.Port = c.port;
        // The file is never read here; the test only checks that its path appears in the first
        // line so the user knows which file to fix.
        conn.SettingsFile = QStringLiteral("/opt/varnok05/varnok05.ini");
        const QString message = connectError(conn);
        const QStringList lines = message.split(u'\n');
        ASSERT_EQ(lines.size(), 2) << c.what << ": " << message.toStdString();
        EXPECT_TRUE(lines.at(0).startsWith(QString::fromUtf8(c.lead)))
            << c.what << ": " << message.toStdString();
        EXPECT_TRUE(lines.at(0).contains(QStringLiteral("/opt/varnok05/varnok05.ini")))
            << c.what << ": names the file to check";
        EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("SQL chyba: ")))
            << c.what << ": " << message.toStdString();
        EXPECT_TRUE(lines.at(1).contains(QLatin1String(c.expected)))
            << c.what << ": " << message.toStdString();
        // A failed connect must leave the connection closed.
        EXPECT_FALSE(conn.connected());
    }
}

TEST(Connection, MissingClientLibraryNamesEveryFileTried) {
    // The variable replaces the default list with comma-separated file names. Both names are
    // missing, so the message lists them joined by ", ".
    qputenv("VARNOK05_MYSQL_LIBRARY", "libnenitu.so.1,libtakyne.so");
    ZConnection conn;
    const QString message = connectError(conn);
    // Unset before the checks, so that a failed expectation cannot leave the override set for
    // later tests.
    qunsetenv("VARNOK05_MYSQL_LIBRARY");
    EXPECT_EQ(message, QStringLiteral("Program nenašel klientskou knihovnu databáze MariaDB/MySQL, "
                                      "a proto se k databázi nepřipojí. Správce musí nainstalovat "
                                      "balíček libmariadb3.\nNeexistuje dll knihovna(y): "
                                      "libnenitu.so.1, libtakyne.so"));
}

// Runs without a server. The default list tries libmariadb first and still includes libmysqlclient
// as a later choice.
TEST(Connection, DefaultLibraryListPrefersMariaDb) {
    const QStringList names = ZConnection::libraryNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_TRUE(names.front().startsWith(QStringLiteral("libmariadb")));
    EXPECT_TRUE(names.join(u',').contains(QStringLiteral("libmysqlclient")));
}

// Port 0 is the value the connection starts with; the host is set to something non-empty and no
// connection is opened.
TEST(Connection, BuiltInSettings) {
    ZConnection conn;
    EXPECT_EQ(conn.Protocol, QStringLiteral("mysql-5"));
    EXPECT_EQ(conn.Port, 0);
    EXPECT_EQ(conn.Database, QStringLiteral("varnok_ram"));
    EXPECT_FALSE(conn.HostName.isEmpty());
    EXPECT_FALSE(conn.connected());
}

// The connection opens lazily on the first statement. Right after the first statement the
// connection sends the probe, then read committed isolation and the two timeouts, before any later
// statement.
TEST(Connection, FirstStatementOpensTheConnectionAndEveryStatementIsHeard) {
    VARNOK_REQUIRE_SERVER();
    TestDatabase db;
    ZConnection conn;
    db.configure(conn);
    QStringList heard;
    conn.addListener([&](const QString &sql) { heard << sql; });
    ZQuery q(&conn);
    q.sql().clear();
    q.sql() << QStringLiteral("set names cp1250");
    EXPECT_FALSE(conn.connected());
    q.execSQL();
    EXPECT_TRUE(conn.connected());
    q.sql().clear();
    // The query's SQL lines reach the server joined with "\n", as the last expected entry shows.
    q.sql() << QStringLiteral("select 1") << QStringLiteral("from dual");
    q.open();
    // Right after "set names cp1250" the session is checked and set to read
    // what other sessions have committed.
    EXPECT_EQ(heard,
              (QStringList{
                  QStringLiteral("set names cp1250"),
                  QStringLiteral("select @@session.sql_mode, @@global.log_bin, @@hostname, @@port, "
                                 "@@server_id, @@version, "
                                 "@@session.binlog_format"),
                  QStringLiteral("set session transaction isolation level read "
                                 "committed"),
                  QStringLiteral("set session lock_wait_timeout = 60"),
                  QStringLiteral("set session idle_write_transaction_timeout = 120"),
                  QStringLiteral("select 1\nfrom dual")}));
}

// Kills the session that is in the middle of a transaction. post() must fail with a message saying
// the connection was restored but the transaction was lost, and the dataset must keep its edit for
// the next post.
TEST(Connection, LostConnectionIsRestoredOnceAndTheEditsStayForTheNextPost) {
    VARNOK_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("insert into zadost_kredit (ico, rok, zavazky) values ('1', 2017, 10)"));
    ZConnection conn;
    db.configure(conn);
    QStringList heard;
    conn.addListener([&heard](const QString &sql) { heard << sql; });
    ZQuery q(&conn);
    q.setSqlText(QStringLiteral("select connection_id()"));
    q.open();
    // This id is used later to kill the session from another connection.
    const int id = q.field(0).asInteger();
    q.setSqlText(
        QStringLiteral("select * from zadost_kredit where ico = \"1\" and rok = \"2017\""));
    q.open();
    // Assigns the line list directly, the same effect as setSqlText for one line.
    q.sql() = QStringList{QStringLiteral("start transaction")};
    q.execSQL();
    q.setSqlText(
        QStringLiteral("select * from zadost_kredit where ico = \"1\" and rok = \"2017\""));
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("zavazky")).setAsInteger(777);
    ASSERT_TRUE(conn.transactionOpen());

    // db.exec runs on its own session, so it can kill the query's session.
    db.exec(QStringLiteral("kill connection %1").arg(id));
    // Cleared so that only the statements sent by post() are counted.
    heard.clear();
    try {
        q.post();
        FAIL() << "post on a killed connection succeeded";
    } catch (const SqlError &e) {
        // What happened in Czech first, the client library's text after it.
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Spojení s databázovým serverem se přerušilo")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Spojení se serverem bylo obnoveno")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().section(u'\n', -1).startsWith(QStringLiteral("SQL chyba: ")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("transakce se ale ztratila")));
    }
    // The failed update is not repeated on the new connection, which was
    // set up like the first one.
    ASSERT_GE(heard.size(), 6);
    // The first statement heard is the failed update. After it come exactly the five setup
    // statements of the new session, and the size check below shows the update is not sent again.
    EXPECT_TRUE(heard.at(0).startsWith(QStringLiteral("update `zadost_kredit`")));
    EXPECT_EQ(heard.mid(1, 5),
              (QStringList{
                  QStringLiteral("set names cp1250"),
                  QStringLiteral("select @@session.sql_mode, @@global.log_bin, @@hostname, @@port, "
                                 "@@server_id, @@version, "
                                 "@@session.binlog_format"),
                  QStringLiteral("set session transaction isolation level read "
                                 "committed"),
                  QStringLiteral("set session lock_wait_timeout = 60"),
                  QStringLiteral("set session idle_write_transaction_timeout = 120")}));
    EXPECT_EQ(heard.size(), 6);
    // No transaction is open after reconnecting, the dataset stays in Edit with 777 marked as
    // modified, and the table still holds 10.
    EXPECT_FALSE(conn.transactionOpen());
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(q.fieldByName(QStringLiteral("zavazky")).asInteger(), 777);
    EXPECT_TRUE(q.modified());
    EXPECT_EQ(db.scalar(QStringLiteral("select zavazky from zadost_kredit")), QStringLiteral("10"));

    // The next post writes the values kept in the dataset.
    q.post();
    // Without an open transaction the next post writes the kept value directly and stores 777.
    EXPECT_EQ(db.scalar(QStringLiteral("select zavazky from zadost_kredit")),
              QStringLiteral("777"));
}

// A server before MySQL 5.1 has no @@binlog_format. No such server runs
// here, so the probe is pointed at a variable this server lacks: the
// server answers with its own "Unknown system variable" error, as the old
// one would. The session keeps REPEATABLE READ, which works with any
// binary log, and nothing is reported.
TEST(Connection, AServerWithoutBinlogFormatKeepsTheSafeIsolationQuietly) {
    VARNOK_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("insert into zadost_kredit (ico, rok, zavazky) values ('1', 2017, 10)"));
    ZConnection conn;
    db.configure(conn);
    // Points the probe at a variable the server does not have. On the "Unknown system variable"
    // error the probe is repeated without that column and the isolation statement is skipped, so
    // the session keeps REPEATABLE READ and readsCommitted() is false.
    conn.BinlogFormatVariable = QStringLiteral("@@session.binlog_format_of_mysql_50");
    QStringList heard;
    conn.addListener([&heard](const QString &sql) { heard << sql; });
    ZQuery q(&conn);
    q.sql() << QStringLiteral("set names cp1250");
    ASSERT_NO_THROW(q.execSQL());
    EXPECT_EQ(heard,
              (QStringList{
                  QStringLiteral("set names cp1250"),
                  QStringLiteral("select @@session.sql_mode, @@global.log_bin, @@hostname, @@port, "
                                 "@@server_id, @@version, "
                                 "@@session.binlog_format_of_mysql_50"),
                  QStringLiteral("select @@session.sql_mode, @@global.log_bin, @@hostname, "
                                 "@@port, @@server_id, @@version"),
                  QStringLiteral("set session lock_wait_timeout = 60"),
                  QStringLiteral("set session idle_write_transaction_timeout = 120")}));
    EXPECT_FALSE(conn.readsCommitted());
    // Reads the server's own isolation setting, to confirm that read committed was never set.
    q.setSqlText(QStringLiteral("select @@session.tx_isolation"));
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("REPEATABLE-READ"));
    // The session works: a row is read, changed and committed.
    q.setSqlText(QStringLiteral("start transaction"));
    q.execSQL();
    q.setSqlText(QStringLiteral("select * from zadost_kredit"));
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("zavazky")).setAsInteger(11);
    q.post();
    q.setSqlText(QStringLiteral("commit"));
    q.execSQL();
    EXPECT_EQ(db.scalar(QStringLiteral("select zavazky from zadost_kredit")), QStringLiteral("11"));

    // Any other failure of the probe is still reported.
    ZConnection broken;
    db.configure(broken);
    // A missing function fails with an error other than "Unknown system variable", so the fallback
    // does not apply and execSQL throws SqlError.
    broken.BinlogFormatVariable = QStringLiteral("no_such_function()");
    ZQuery b(&broken);
    b.sql() << QStringLiteral("set names cp1250");
    EXPECT_THROW(b.execSQL(), SqlError);
}
