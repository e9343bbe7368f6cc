// Failures at and around the commit, on real sessions: a COMMIT held by a
// backup and then cancelled or timed out, a cancel whose address leads to
// another server by now. Afterwards the program's idea of the transaction
// is the server's, nothing half-done stays, and the values stay.
#include "common/error.h"
#include "records/query.h"
#include "records/saving.h"
#include "tests/support/forwarder.h"
#include "tests/support/privateserver.h"
#include "tests/support/testdb.h"

#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace varnok;
using namespace varnok::test;

namespace {

const QString kRowSelect =
    QStringLiteral("select * from zadost_kredit where ico = \"123\" and rok = \"2017\"");

void seed(TestDatabase &db) {
    db.exec(QStringLiteral("insert into zadost_kredit (ico, rok, zavazky, pozn_duvod) values "
                           "('123', 2017, 5, 'původní')"));
}

// A wait handler that presses "Zrušit" at the first wait and then waits for
// the cancel itself as the window does.
ZConnection::WaitHandler cancelAtOnce(int *cancels) {
    return [cancels](int socket, int) {
        if ((*cancels)++ == 0)
            return false;
        pollfd p{socket, POLLIN, 0};
        return ::poll(&p, 1, 15000) == 1;
    };
}

} // namespace

// The server ends the whole transaction when its COMMIT fails; the next
// save begins a new one before its locking read, and stores the values.
TEST(CommitFailure, AFailedCommitEndsTheTransactionHereToo) {
    VARNOK_REQUIRE_SERVER();
    // Holding commits is server-wide: a private server keeps it from the
    // other tests.
    PrivateServer server;
    struct Case {
        const char *what;
        int code;
    };
    for (const Case c : {Case{"Zrušit", 1317}, Case{"lock_wait_timeout", 1205}}) {
        SCOPED_TRACE(c.what);
        TestDatabase db;
        seed(db);
        auto connection = db.connect();
        int cancels = 0;
        if (c.code == 1317)
            connection->setWaitHandler(cancelAtOnce(&cancels));
        ZQuery q(connection.get());
        connection->run(QStringLiteral("start transaction"));
        if (c.code == 1205)
            connection->run(QStringLiteral("set session lock_wait_timeout = 1"));
        q.setSqlText(kRowSelect);
        q.open();
        q.edit();
        q.fieldByName(QStringLiteral("zavazky")).setAsString(QStringLiteral("9"));

        auto backup = db.connect();
        backup->run(QStringLiteral("backup stage start"));
        backup->run(QStringLiteral("backup stage block_commit"));
        int code = 0;
        try {
            saving::commitRow(q);
        } catch (const SqlError &e) {
            code = e.code();
        }
        backup->run(QStringLiteral("backup stage end"));
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(connection->transactionOpen());
        EXPECT_EQ(connection->run(QStringLiteral("select @@in_transaction")).rows.front().front(),
                  QByteArray("0"));
        EXPECT_EQ(db.scalar(QStringLiteral("select zavazky from zadost_kredit")),
                  QStringLiteral("5"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("zavazky")).asString(), QStringLiteral("9"))
            << "the value stays";

        // Another clerk saves meanwhile; the next save locks before it reads.
        db.exec(QStringLiteral("update zadost_kredit set pozn_duvod = 'kolega'"));
        QStringList sent;
        connection->addListener([&](const QString &sql) { sent << sql; });
        saving::commitRow(q);
        ASSERT_GE(sent.size(), 2);
        EXPECT_EQ(sent.at(0), QStringLiteral("start transaction"));
        EXPECT_TRUE(sent.at(1).endsWith(QStringLiteral(" for update"))) << sent.at(1).toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("select concat(zavazky, '/', pozn_duvod) from "
                                           "zadost_kredit")),
                  QStringLiteral("9/kolega"));
    }
}

// "Zrušit" ends the waiting statement only on the server and the session
// the waiting connection is on. When the address leads to another server
// by now, nothing is killed there: the waiting connection is left.
TEST(CommitFailure, TheCancelKillsOnlyOnTheSameServer) {
    VARNOK_REQUIRE_SERVER();
    TestDatabase db;
    seed(db);
    PrivateServer second; // same address, another port
    {
        ZConnection admin;
        db.configure(admin);
        admin.Port = second.port;
        admin.Database.clear();
        admin.run(QStringLiteral("create database `%1`").arg(db.name()));
    }
    // A server that takes the connection and never answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr *>(&a), &n), 0);
    const int silentPort = ntohs(a.sin_port);

    enum class Then { Same, Another, Silent };
    for (const Then then : {Then::Same, Then::Another, Then::Silent}) {
        SCOPED_TRACE(int(then));
        const bool failedOver = then != Then::Same;
        TcpForwarder address(db.server().port);
        auto connection = db.connect();
        connection->HostName = QStringLiteral("127.0.0.1");
        connection->Port = address.port();
        connection->run(QStringLiteral("start transaction"));
        const QByteArray id =
            connection->run(QStringLiteral("select connection_id()")).rows.front().front();

        auto holder = db.connect();
        holder->run(QStringLiteral("start transaction"));
        holder->run(QStringLiteral("select id from zadost_kredit for update"));
        int cancels = 0;
        auto cancel = cancelAtOnce(&cancels);
        connection->setWaitHandler([&](int socket, int waited) {
            if (then != Then::Same)
                address.retarget(then == Then::Another ? second.port : silentPort);
            return cancel(socket, waited);
        });
        QString error;
        try {
            connection->run(QStringLiteral("select id from zadost_kredit for update"));
        } catch (const SqlError &e) {
            error = e.message();
        }
        holder->run(QStringLiteral("rollback"));
        // The cancel itself ran under the window's wait.
        EXPECT_EQ(cancels, 2);
        if (failedOver) {
            EXPECT_TRUE(error.contains(QStringLiteral("Nedalo se ověřit"))) << error.toStdString();
            EXPECT_FALSE(connection->connected());
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("příkaz byl na serveru ukončen")))
                << error.toStdString();
            EXPECT_EQ(
                connection->run(QStringLiteral("select connection_id()")).rows.front().front(), id)
                << "the same session goes on";
        }
    }
}

// The server ends a transaction of the program's, and a caller passes over
// what it was told (a deadlock), or is told nothing at all (a statement
// that commits by itself): a "commit" after it would report as stored what
// is not, so it is refused until a new transaction begins.
TEST(CommitFailure, ACommitAfterTheServerEndedTheTransactionIsRefused) {
    VARNOK_REQUIRE_SERVER();
    TestDatabase db;
    seed(db);
    db.exec(
        QStringLiteral("insert into zadost_kredit (ico, rok, zavazky) values ('124', 2017, 1)"));
    const QString row1 =
        QStringLiteral("update zadost_kredit set zavazky = zavazky + 1 where ico = '123'");
    const QString row2 =
        QStringLiteral("update zadost_kredit set zavazky = zavazky + 1 where ico = '124'");
    for (const bool deadlock : {true, false}) {
        SCOPED_TRACE(deadlock ? "deadlock" : "statement that commits");
        auto c = db.connect();
        auto other = db.connect();
        c->run(QStringLiteral("start transaction"));
        c->run(row1);
        if (deadlock) {
            other->run(QStringLiteral("start transaction"));
            // The heavier transaction: the server ends the lighter one.
            other->run(QStringLiteral("insert into zadost_kredit (ico, rok) values ('901', 2001), "
                                      "('902', 2001), ('903', 2001)"));
            other->run(row2);
            // The other session waits for row 1, and this one for row 2.
            std::thread waiter([&] {
                try {
                    other->run(row1);
                } catch (const SqlError &) {
                }
            });
            // Until the other session waits for the lock.
            for (int i = 0; i < 100; ++i) {
                const ResultSet r = db.connect()->run(
                    QStringLiteral("select count(*) from information_schema.innodb_trx where "
                                   "trx_state = 'LOCK WAIT'"));
                if (r.rows.front().front() == "1")
                    break;
                QThread::msleep(50);
            }
            try {
                c->run(row2);
            } catch (const SqlError &e) {
                EXPECT_EQ(e.code(), 1213);
            }
            waiter.join();
            other->run(QStringLiteral("rollback"));
        } else {
            c->run(QStringLiteral("create table elsewhere (i int)"));
        }
        EXPECT_FALSE(c->transactionOpen());
        try {
            c->run(QStringLiteral("commit"));
            ADD_FAILURE() << "committed a transaction the server had ended";
        } catch (const SqlError &e) {
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("Server ukončil otevřenou transakci")))
                << e.message().toStdString();
        }
        EXPECT_FALSE(c->transactionOpen());
        // The server agrees: the deadlock undid this session's update, the
        // statement that commits by itself committed it; either way the
        // session holds no lock on the row any more.
        auto check = db.connect();
        check->run(QStringLiteral("set session innodb_lock_wait_timeout = 1"));
        EXPECT_EQ(check->run(QStringLiteral("select @@in_transaction")).rows.front().front(),
                  QByteArray("0"));
        EXPECT_EQ(c->run(QStringLiteral("select @@in_transaction")).rows.front().front(),
                  QByteArray("0"));
        EXPECT_EQ(check->run(QStringLiteral("select zavazky from zadost_kredit where ico = '123'"))
                      .rows.front()
                      .front(),
                  QByteArray(deadlock ? "5" : "6"));
        EXPECT_NO_THROW(check->run(row1));
        check->run(
            QStringLiteral("update zadost_kredit set zavazky = zavazky - 1 where ico = '123'"));
        // A new transaction commits as always.
        c->run(QStringLiteral("start transaction"));
        c->run(QStringLiteral("commit"));
        db.exec(QStringLiteral("drop table if exists elsewhere"));
    }
}
