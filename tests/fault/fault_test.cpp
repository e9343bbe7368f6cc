// Faults of the server under the real window and the dataset: a server of
// the test's own (scripts/db.sh) is stopped or killed at chosen moments.
#include "common/error.h"
#include "records/query.h"
#include "records/saving.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"
#include "ui/dbedit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// A private server: started for one test, stopped or killed by it.
class OwnServer {
public:
    // The data directory lies in a fresh temporary directory, so every instance runs its own
    // server; the constructor starts it, so a test gets a running server with its port already
    // read.
    OwnServer() {
        dir = tmp.path() + QStringLiteral("/db");
        script = QStringLiteral(VARNOK_SOURCE_DIR "/scripts/db.sh");
        start();
    }
    // The destructor body runs before the members are destroyed, so the script wipes the data
    // directory while the temporary directory still exists.
    ~OwnServer() { QProcess::execute(script, {QStringLiteral("wipe"), dir}); }
    // A restart may get another port when the old one is not free yet.
    void start() {
        // ASSERT_EQ in a void member only returns from start(), leaving port as it was; the test
        // is still marked failed.
        ASSERT_EQ(QProcess::execute(script, {QStringLiteral("start"), dir}), 0);
        QFile env(dir + QStringLiteral("/env"));
        ASSERT_TRUE(env.open(QIODevice::ReadOnly));
        // The script writes the port into the env file. "VARNOK05_DB_PORT=" is 17 characters long,
        // so mid(17) is the number after it; without such a line, port keeps its previous value,
        // which is 0 on the first start.
        for (const QByteArray &line : env.readAll().split('\n'))
            if (line.startsWith("VARNOK05_DB_PORT="))
                port = line.mid(17).toInt();
    }
    void stop() { QProcess::execute(script, {QStringLiteral("stop"), dir}); }
    // SIGKILL gives the server no chance to shut down cleanly. The pid comes from the file in the
    // data directory, and the 500 ms qWait, which keeps processing Qt events, gives the process
    // time to die.
    void kill9() {
        QFile pid(dir + QStringLiteral("/mariadbd.pid"));
        ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
        ::kill(pid.readAll().trimmed().toInt(), SIGKILL);
        QTest::qWait(500);
    }
    void configure(ZConnection &c) const {
        c.HostName = QStringLiteral("127.0.0.1");
        c.Port = port;
        c.User = QStringLiteral("varnok");
        c.Password = QStringLiteral("kredit05");
        c.Database = QStringLiteral("varnok_ram");
        c.TimeoutSeconds = 5;
    }
    // Each call opens its own connection with the current port, so it still works after a restart
    // that moved the port. An empty result gives an empty string, otherwise the first column of
    // the first row.
    QString scalar(const QString &sql) {
        ZConnection c;
        configure(c);
        ZQuery q(&c);
        q.setSqlText(sql);
        q.open();
        return q.isEmpty() ? QString() : q.field(0).asString();
    }
    void exec(const QString &sql) {
        ZConnection c;
        configure(c);
        c.run(sql);
    }

    QTemporaryDir tmp;
    QString dir, script;
    int port = 0;
};

// The values are in double quotes, which the server reads as string literals unless sql_mode has
// ANSI_QUOTES.
void openRow(ZQuery &q) {
    q.setSqlText(
        QStringLiteral("select * from zadost_kredit where ico = \"1\" and rok = \"2017\""));
    q.open();
}

} // namespace

TEST(Faults, ServerStoppedUnderAModifiedRowGivesSqlErrorsNotACrash) {
    VARNOK_REQUIRE_SERVER();
    OwnServer server;
    server.exec(
        QStringLiteral("insert into zadost_kredit (ico, rok, zavazky) values ('1', 2017, 5)"));
    ZConnection c;
    server.configure(c);
    ZQuery q(&c);
    openRow(q);
    // When the server is stopped below, the edit exists only in the query's buffer.
    q.edit();
    q.fieldByName(QStringLiteral("zavazky")).setAsInteger(99);
    server.stop();

    QElapsedTimer t;
    t.start();
    // Three attempts in a row: each must fail with SqlError while keeping the typed 99 and the
    // modified flag, so the user can try again without retyping.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            saving::commitRow(q);
            FAIL() << "saved into a stopped server";
        } catch (const SqlError &e) {
            // What to do in Czech first, the client library's text after.
            EXPECT_FALSE(e.message().startsWith(QStringLiteral("SQL chyba: ")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("\nSQL chyba: ")))
                << e.message().toStdString();
        }
        EXPECT_EQ(q.fieldByName(QStringLiteral("zavazky")).asInteger(), 99)
            << "the typed value stays";
        EXPECT_TRUE(q.modified());
    }
    EXPECT_LT(t.elapsed(), 30000) << "a dead server must not freeze the window";
}

TEST(Faults, ServerKilledDuringASaveLeavesTheOldOrTheNewRow) {
    VARNOK_REQUIRE_SERVER();
    // The server dies just before the named statement reaches it.
    for (const char *victim : {"commit", "start transaction"}) {
        OwnServer server;
        server.exec(QStringLiteral(
            "insert into zadost_kredit (ico, rok, zavazky, nakup_min) values ('1', 2017, 5, 6)"));
        ZConnection c;
        server.configure(c);
        ZQuery q(&c);
        // The test opens a transaction itself before the listener is added, so this statement
        // never triggers the kill; only statements that commitRow sends can.
        q.setSqlText(QStringLiteral("start transaction"));
        q.execSQL();
        openRow(q);
        q.edit();
        q.fieldByName(QStringLiteral("zavazky")).setAsInteger(50);
        q.fieldByName(QStringLiteral("nakup_min")).setAsInteger(60);
        bool killed = false;
        // The flag limits the kill to the first matching statement; any later match is sent to a
        // server that is already dead.
        c.addListener([&](const QString &sql) {
            if (!killed && sql == QLatin1String(victim)) {
                killed = true;
                server.kill9();
            }
        });
        EXPECT_THROW(saving::commitRow(q), SqlError) << victim;
        // After the restart configure() reads the new port, so scalar() reaches the server even if
        // it moved.
        server.start();
        // The concat gives "5/6" for the untouched row or "50/60" when both changed columns were
        // written; "50/6" would mean a half-written row.
        const QString row = server.scalar(
            QStringLiteral("select concat(zavazky, '/', nakup_min) from zadost_kredit"));
        if (QLatin1String(victim) == QLatin1String("commit"))
            EXPECT_EQ(row, QStringLiteral("5/6")) << "nothing half-written";
        else
            EXPECT_EQ(row, QStringLiteral("50/60")) << "committed before the server died";
    }
}

TEST(Faults, TwoCopiesOnOneApplicationKeepEachOthersColumns) {
    VARNOK_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("insert into zadost_kredit (ico, rok, zavazky, nakup_min, zadost_min) "
                           "values ('1', 2017, 5, 6, 7)"));
    // Both connections read the same row: zavazky 5, nakup_min 6, zadost_min 7.
    auto a = db.connect(), b = db.connect();
    ZQuery qa(a.get()), qb(b.get());
    openRow(qa);
    openRow(qb);
    qa.edit();
    qa.fieldByName(QStringLiteral("zavazky")).setAsInteger(50);
    // qa's save puts 50 into zavazky while qb still holds the 5 it read.
    saving::commitRow(qa);
    qb.edit();
    qb.fieldByName(QStringLiteral("nakup_min")).setAsInteger(60);
    qb.fieldByName(QStringLiteral("zavazky")).setAsInteger(5); // written, but as it was read
    // The expected 50/60/7 shows that qb writes only nakup_min: a column set to the value it had
    // when read is left out, so qa's 50 survives.
    saving::commitRow(qb);
    EXPECT_EQ(db.scalar(QStringLiteral(
                  "select concat(zavazky, '/', nakup_min, '/', zadost_min) from zadost_kredit")),
              QStringLiteral("50/60/7"));
}

TEST(Faults, CaptionFilesOfRandomBytesOrManyLinesDoNotHurtTheWindow) {
    VARNOK_REQUIRE_SERVER();
    FormFixture fx;
    fx.db().exec(QStringLiteral(
        "insert into zadost_kredit (ico, rok, nazevpodni) values ('123', 2017, 'Statek')"));
    // The buffer is filled from a linear congruential sequence with a fixed seed, so every run
    // gets the same 20000 bytes; each byte is bits 16 to 23 of the state.
    QByteArray random(20000, '\0');
    quint32 seed = 12345;
    for (char &ch : random) {
        seed = seed * 1103515245u + 12345u;
        ch = char(seed >> 16);
    }
    QByteArray many;
    for (int i = 1; i <= 10000; ++i)
        many += "k;Řádek " + QByteArray::number(i) + ";Zeile " + QByteArray::number(i) + "\r\n";
    // Each round replaces texty.txt in the program directory, opens the window for company 123 in
    // 2017 and checks that it shows its row. It then destroys the window so the next round starts
    // from a fresh form.
    for (const QByteArray &content : {random, many}) {
        QFile f(fx.programDir() + QStringLiteral("texty.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        DialogAnswerer answers({1, 1});
        fx.create({QStringLiteral("123"), QStringLiteral("2017")});
        fx.show();
        EXPECT_TRUE(fx.form().isVisible());
        EXPECT_FALSE(fx.form().ZQuery1->isEmpty());
        fx.destroy();
    }
}
