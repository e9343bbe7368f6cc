// varnok05-kontrola, the administrator's check, run as the installed
// program would be: from a program directory with varnok05.ini above it,
// against a server set up by the guide and against deficient ones. Its
// lines and its exit status are what the tests compare.
#include "common/codepage.h"
#include "tests/support/adminsql.h"
#include "tests/support/privateserver.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// The Czech letters make the password's bytes differ between UTF-8 and Windows-1250, which the
// encoding tests depend on.
const QString kPassword = QStringLiteral("Křeček");

// One run of the check program. status is the exit code, or -1 when the process did not exit
// normally, so a crash never matches the 0 or 1 the tests expect. lines is standard output split
// on newlines, with empty lines dropped.
struct CheckRun {
    int status = -1;
    QStringList lines;
    // Matches by prefix, since many expected lines give only their start, as "✓ Server " does.
    bool has(const QString &start) const {
        for (const QString &l : lines)
            if (l.startsWith(start))
                return true;
        return false;
    }
    std::string dump() const { return lines.join(u'\n').toStdString(); }
};

// An installed program directory of its own: the check program in bin/,
// the configuration beside bin/.
class Installation {
public:
    // Copies the built check program into bin/ and adds the owner's execute bit so QProcess can
    // start it. The caption file and print template are copied from the build directory beside it.
    // The file cases remove or overwrite exactly these copies, never the build's own.
    Installation() {
        m_bin = m_dir.path() + QStringLiteral("/bin/");
        QDir().mkpath(m_bin);
        QFile::copy(QStringLiteral(VARNOK_CHECK_PROGRAM), program());
        QFile::setPermissions(program(), QFile::permissions(program()) | QFileDevice::ExeOwner);
        // The files the build puts beside the program, as the package does.
        const QString built = QFileInfo(QStringLiteral(VARNOK_CHECK_PROGRAM)).absolutePath();
        for (const char *name : {"texty.txt", "zadost.fr3"})
            QFile::copy(built + u'/' + QLatin1String(name), m_bin + QLatin1String(name));
    }
    QString bin() const { return m_bin; }
    QString program() const { return m_bin + QStringLiteral("varnok05-kontrola"); }
    // The configuration sits one level above bin/, directly in the temporary directory; it does
    // not exist until configure writes it.
    QString configuration() const { return m_dir.path() + QStringLiteral("/varnok05.ini"); }
    void configure(const TestDatabase &db, const QString &user, const QString &password,
                   bool utf8 = false) {
        configure(db.server().host, db.server().port, db.name(), user, password, utf8);
    }
    void configure(const QString &host, int port, const QString &database, const QString &user,
                   const QString &password, bool utf8 = false) {
        QFile f(configuration());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // A [LogOn] section with CRLF line ends, holding the server's address, port, database and
        // account.
        const QString text = QStringLiteral("[LogOn]\r\nIP=%1\r\nSQLport=%2\r\nDatabase=%3\r\n"
                                            "User=%4\r\nPassword=%5\r\n")
                                 .arg(host)
                                 .arg(port)
                                 .arg(database, user, password);
        QByteArray bytes = text.toUtf8();
        // By default cp1250::encode puts the Windows-1250 form of the text into bytes; with utf8
        // true the UTF-8 bytes are written, as an editor saving in UTF-8 would.
        if (!utf8)
            cp1250::encode(text, &bytes);
        f.write(bytes);
    }
    CheckRun run() const {
        QProcess p;
        p.start(program(), {});
        // Waits up to 120000 ms, two minutes, for the check to finish.
        p.waitForFinished(120000);
        CheckRun r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Output is decoded as UTF-8, the encoding of the ✓, ✗ and Czech text the tests compare.
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        return r;
    }

private:
    QTemporaryDir m_dir;
    QString m_bin;
};

class CheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        // Making and revoking accounts needs the administrator's client as well as the test
        // server, so without it the test is skipped rather than failed.
        if (!rootClientAvailable())
            GTEST_SKIP() << "no server socket for the administrator (run ./test.sh)";
        // The process id in the account name keeps concurrent runs from sharing or dropping each
        // other's account.
        user = QStringLiteral("vt_kontrola_%1").arg(::getpid());
    }
    void TearDown() override {
        // host is set only when a test made an account, so only then is there one to drop.
        if (!host.isEmpty())
            dropAccount(user, host);
    }
    // The database and the account as the guide sets them up.
    std::unique_ptr<TestDatabase> guidedDatabase() {
        // The database is built from create.sql and the account is given its rights by
        // createAccount, as the guide does. A failed account step is recorded, but the test goes
        // on.
        auto db = std::make_unique<TestDatabase>(true, adminSql(QStringLiteral("create.sql")));
        host = db->server().host;
        const ClientRun made = createAccount(db->name(), user, host, kPassword);
        EXPECT_EQ(made.status, 0) << made.output.toStdString();
        return db;
    }
    QString user, host;
};

} // namespace

TEST_F(CheckTest, AServerSetUpByTheGuidePassesEveryLine) {
    auto db = guidedDatabase();
    Installation inst;
    inst.configure(*db, user, kPassword);
    const CheckRun r = inst.run();
    EXPECT_EQ(r.status, 0) << r.dump();
    // Prefixes only: lines ending in a space continue with a detail of this server or
    // installation.
    const QString expected[] = {
        QStringLiteral("✓ Konfigurace: "),
        QStringLiteral("✓ Server "),
        QStringLiteral("✓ Spojení a znaková sada: cp1250"),
        QStringLiteral("✓ sql_mode bez ANSI_QUOTES"),
        QStringLiteral("✓ Tabulka zadost_kredit: InnoDB"),
        QStringLiteral("✓ Tabulka adresar: InnoDB"),
        QStringLiteral("✓ Tabulka adresarbor: InnoDB"),
        QStringLiteral("✓ Tabulka dealertopc: InnoDB"),
        QStringLiteral("✓ Právo SELECT na zadost_kredit"),
        QStringLiteral("✓ Právo INSERT do zadost_kredit"),
        QStringLiteral("✓ Právo UPDATE na zadost_kredit"),
        QStringLiteral("✓ Právo DELETE na zadost_kredit"),
        QStringLiteral("✓ Právo UPDATE na sloupci kreditnavi"),
        QStringLiteral("✓ Právo CREATE TEMPORARY TABLES"),
        QStringLiteral("✓ Právo SELECT a INSERT na zadost_kredit_historie (historie změn)"),
        QStringLiteral("✓ Právo SELECT, INSERT a UPDATE na zadost_kredit_posledni_zmena (poslední "
                       "změny)"),
        QStringLiteral("✓ Index zadost_kredit (rok)"),
        QStringLiteral("✓ Index zadost_kredit (ico, rok)"),
        QStringLiteral("✓ Jedinečný klíč zadost_kredit (ico, rok)"),
        QStringLiteral("✓ Binární log: vypnutý"),
        QStringLiteral("✓ Adresář firem: "),
        QStringLiteral("✓ Soubor s popisky "),
        QStringLiteral("✓ Tisková šablona "),
        QStringLiteral("✓ Zápis do adresáře programu"),
    };
    for (const QString &line : expected)
        EXPECT_TRUE(r.has(line)) << line.toStdString() << "\n" << r.dump();
    // A cross anywhere fails the test, even on a line the list above does not name.
    for (const QString &line : r.lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("✗"))) << line.toStdString();
}

// A database upgraded before the last changes came, or an account not
// given its rights on them after the upgrade: advised, not failed, as the
// program works without them.
TEST_F(CheckTest, WithoutTheLastChangesTheAdministratorIsAdvised) {
    auto db = guidedDatabase();
    const QString advice = QStringLiteral(
        "! Poslední změny žádostí (zadost_kredit_posledni_zmena) chybějí nebo k nim účet nemá "
        "právo: výběr firmy je hledá v historii změn, s velkou historií pomaleji. Co dělat: "
        "spusťte upgrade.sql");
    // Removes the account's rights on the last-changes table only; the history table's rights
    // stay, and the check must still pass them.
    const ClientRun revoked = rootClient(
        db->name(), {},
        QStringLiteral("revoke select, insert, update on `%1`.zadost_kredit_posledni_zmena from "
                       "'%2'@'%3';")
            .arg(db->name(), user, host)
            .toUtf8());
    ASSERT_EQ(revoked.status, 0) << revoked.output.toStdString();
    Installation inst;
    inst.configure(*db, user, kPassword);
    CheckRun r = inst.run();
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_TRUE(r.has(advice)) << r.dump();
    EXPECT_TRUE(r.has(QStringLiteral("✓ Právo SELECT a INSERT na zadost_kredit_historie")))
        << r.dump();

    // With the table itself gone, the same advice line appears and the status stays 0.
    db->exec(QStringLiteral("drop table zadost_kredit_posledni_zmena"));
    r = inst.run();
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_TRUE(r.has(advice)) << r.dump();
}

TEST_F(CheckTest, ADeficientServerGetsItsCrossesAndAFailingStatus) {
    // A server of its own with binary logging on, so the check has a binary log and its format to
    // judge.
    PrivateServer server(QStringLiteral("--log-bin=varnok-bin --server-id=1"));
    auto db = guidedDatabase();
    // Each change spoils one thing the check inspects: the register's storage engine, the (ico,
    // rok) index, and the history table.
    db->exec(QStringLiteral("alter table adresar engine = MyISAM"));
    db->exec(QStringLiteral("alter table zadost_kredit drop index zadost_kredit_ico_rok"));
    // An older database without the change history.
    db->exec(QStringLiteral("drop table zadost_kredit_historie"));
    const ClientRun revoked =
        rootClient(db->name(), {},
                   QStringLiteral("revoke create temporary tables on `%1`.* from '%2'@'%3';")
                       .arg(db->name(), user, host)
                       .toUtf8());
    ASSERT_EQ(revoked.status, 0) << revoked.output.toStdString();
    // New sessions, the check's among them, get these.
    db->exec(QStringLiteral("set global sql_mode = 'ANSI_QUOTES,STRICT_TRANS_TABLES'"));
    db->exec(QStringLiteral("set global binlog_format = 'STATEMENT'"));
    Installation inst;
    inst.configure(*db, user, kPassword);
    const CheckRun r = inst.run();
    // Any cross gives status 1, while "!" lines alone keep it at 0.
    EXPECT_EQ(r.status, 1) << r.dump();
    const QString crosses[] = {
        QStringLiteral("✗ sql_mode obsahuje ANSI_QUOTES"),
        QStringLiteral("✗ Tabulka adresar: úložiště MyISAM místo InnoDB"),
        QStringLiteral("✗ Právo CREATE TEMPORARY TABLES (generování žádosti) chybí"),
        QStringLiteral("✗ Binární log ve formátu STATEMENT"),
        QStringLiteral("✗ Historie změn: tato databáze historii změn nevede. Historii změn "
                       "založí správce databáze: spustí v databázi programu "
                       "/opt/varnok05/sql/upgrade.sql"),
    };
    for (const QString &line : crosses)
        EXPECT_TRUE(r.has(line)) << line.toStdString() << "\n" << r.dump();
    // On one server the unique key is a recommendation, not a failure.
    EXPECT_TRUE(r.has(QStringLiteral("! Jedinečný klíč zadost_kredit (ico, rok) chybí: "
                                     "doporučuje se")))
        << r.dump();
    // The rest still holds, and is said so.
    for (const QString &line : {QStringLiteral("✓ Tabulka zadost_kredit: InnoDB"),
                                QStringLiteral("✓ Právo UPDATE na zadost_kredit"),
                                QStringLiteral("✓ Index zadost_kredit (rok)"),
                                QStringLiteral("✓ Spojení a znaková sada: cp1250")})
        EXPECT_TRUE(r.has(line)) << line.toStdString() << "\n" << r.dump();
    // What to do is on the line.
    for (const QString &line : r.lines) {
        if (line.startsWith(QStringLiteral("✗ Právo CREATE TEMPORARY TABLES"))) {
            // The advice carries the exact GRANT statement, with this database, user and host
            // filled in.
            EXPECT_TRUE(line.contains(QStringLiteral("GRANT CREATE TEMPORARY TABLES ON `%1`.* TO "
                                                     "'%2'@'%3'")
                                          .arg(db->name(), user, host)))
                << line.toStdString();
        }
    }
}

// A password with Czech letters: the account made from a UTF-8 client with
// IDENTIFIED BY refuses the program, which sends the password in
// Windows-1250; account.sql makes it right (the first test).
TEST_F(CheckTest, APasswordMadeTheUtf8WayIsRefusedAndExplained) {
    // create.sql builds the tables, but the account is made by hand from a UTF-8 client, so its
    // password is stored from the UTF-8 bytes.
    TestDatabase db(false, adminSql(QStringLiteral("create.sql")));
    host = db.server().host;
    const ClientRun made = rootClient(
        db.name(), {},
        QStringLiteral("create user '%1'@'%2' identified by '%3'; grant select on `%4`.* to "
                       "'%1'@'%2';")
            .arg(user, host, kPassword, db.name())
            .toUtf8());
    ASSERT_EQ(made.status, 0) << made.output.toStdString();
    Installation inst;
    inst.configure(db, user, kPassword);
    const CheckRun r = inst.run();
    EXPECT_EQ(r.status, 1);
    ASSERT_TRUE(r.has(QStringLiteral("✗ Spojení se serverem"))) << r.dump();
    for (const QString &line : r.lines)
        if (line.startsWith(QStringLiteral("✗ Spojení se serverem"))) {
            // The line must quote the server's refusal and name Windows-1250 as the encoding the
            // program sends.
            EXPECT_TRUE(line.contains(QStringLiteral("Access denied"))) << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral("Windows-1250"))) << line.toStdString();
        }
}

TEST_F(CheckTest, AMissingOrUnreadableConfigurationIsACross) {
    struct Case {
        const char *what;
        bool directory; // else no file at all
        const char *expected;
    };
    // A missing file and a directory standing in its place must give different reasons.
    const Case cases[] = {
        {"no file", false, "neexistuje"},
        {"a directory in its place", true, "nelze přečíst: na jeho místě je adresář"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        if (c.directory)
            QDir().mkpath(inst.configuration());
        const CheckRun r = inst.run();
        EXPECT_EQ(r.status, 1);
        ASSERT_FALSE(r.lines.isEmpty());
        // The configuration line comes first in the output. The write check still runs after it
        // fails, so one cross does not hide the other lines.
        EXPECT_TRUE(r.lines.front().startsWith(QStringLiteral("✗ Konfigurace"))) << r.dump();
        EXPECT_TRUE(r.lines.front().contains(QString::fromUtf8(c.expected))) << r.dump();
        EXPECT_TRUE(r.has(QStringLiteral("✓ Zápis do adresáře programu"))) << r.dump();
    }
}

// What the program reads beside itself and from the register: a check that
// passed with any of these would leave the office with blank captions, a
// blank print or nothing to open.
TEST_F(CheckTest, MissingEmptyOrBrokenFilesAndAnEmptyRegisterAreCrosses) {
    auto db = guidedDatabase();
    struct Case {
        const char *what;
        std::function<void(Installation &)> spoil;
        const char *line;
        const char *reason;
    };
    // Each case takes a fresh Installation and spoils one file beside the program. It must get
    // status 1 and the file's cross, with its reason and the reinstall command.
    const Case cases[] = {
        {"no caption file",
         [](Installation &i) { QFile::remove(i.bin() + QStringLiteral("texty.txt")); },
         "✗ Soubor s popisky ", "chybí"},
        {"an empty caption file",
         [](Installation &i) {
             // Opening for writing truncates the copied file, leaving it empty.
             QFile(i.bin() + QStringLiteral("texty.txt")).open(QIODevice::WriteOnly);
         },
         "✗ Soubor s popisky ", "je prázdný"},
        {"a caption file without languages",
         [](Installation &i) {
             QFile f(i.bin() + QStringLiteral("texty.txt"));
             f.open(QIODevice::WriteOnly);
             f.write("nazevpodni;Název firmy\r\n");
         },
         "✗ Soubor s popisky ", "řádek 1 nemá tvar"},
        {"no template",
         [](Installation &i) { QFile::remove(i.bin() + QStringLiteral("zadost.fr3")); },
         "✗ Tisková šablona ", "chybí"},
        {"an empty template",
         [](Installation &i) {
             QFile(i.bin() + QStringLiteral("zadost.fr3")).open(QIODevice::WriteOnly);
         },
         "✗ Tisková šablona ", "je prázdný"},
        {"a template that is no template",
         [](Installation &i) {
             QFile f(i.bin() + QStringLiteral("zadost.fr3"));
             f.open(QIODevice::WriteOnly);
             // Not empty, but it cannot be loaded as a print template.
             f.write("<html>nic</html>");
         },
         "✗ Tisková šablona ", "nelze načíst"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst;
        inst.configure(*db, user, kPassword);
        c.spoil(inst);
        const CheckRun r = inst.run();
        EXPECT_EQ(r.status, 1) << r.dump();
        bool found = false;
        for (const QString &line : r.lines)
            if (line.startsWith(QString::fromUtf8(c.line))) {
                found = true;
                EXPECT_TRUE(line.contains(QString::fromUtf8(c.reason))) << line.toStdString();
                EXPECT_TRUE(line.contains(QStringLiteral("dpkg-reconfigure varnok05")))
                    << line.toStdString();
            }
        EXPECT_TRUE(found) << r.dump();
        // The all-clear line must not close a run that has a cross.
        EXPECT_NE(r.lines.last(), QStringLiteral("Vše v pořádku."));
    }

    // With every file intact, an emptied company register is a cross of its own, although the
    // table exists.
    db->exec(QStringLiteral("delete from adresar"));
    Installation inst;
    inst.configure(*db, user, kPassword);
    const CheckRun r = inst.run();
    EXPECT_EQ(r.status, 1) << r.dump();
    EXPECT_TRUE(r.has(QStringLiteral("✗ Adresář firem (tabulka adresar) je prázdný"))) << r.dump();
}

// A configuration saved by an editor in UTF-8: the password's letters
// change on the way, and the line blames the file, not the account.
TEST_F(CheckTest, AConfigurationSavedAsUtf8IsNamedWithTheCommandThatConvertsIt) {
    auto db = guidedDatabase();
    Installation inst;
    // true writes the configuration in UTF-8, so the password's letters reach the server as
    // different bytes.
    inst.configure(*db, user, kPassword, true);
    const CheckRun r = inst.run();
    EXPECT_EQ(r.status, 1) << r.dump();
    ASSERT_TRUE(r.has(QStringLiteral("✗ Konfigurace: soubor "))) << r.dump();
    for (const QString &line : r.lines) {
        // The configuration's line gives the iconv command that converts the file to Windows-1250.
        if (line.startsWith(QStringLiteral("✗ Konfigurace: soubor "))) {
            EXPECT_TRUE(line.contains(QStringLiteral("iconv -f UTF-8 -t WINDOWS-1250")))
                << line.toStdString();
        }
        if (line.startsWith(QStringLiteral("✗ Spojení se serverem"))) {
            EXPECT_TRUE(line.contains(QStringLiteral("uložen v UTF-8"))) << line.toStdString();
            // The connection line blames the file's encoding and does not send the administrator
            // to remake the account with IDENTIFIED BY.
            EXPECT_FALSE(line.contains(QStringLiteral("IDENTIFIED BY"))) << line.toStdString();
        }
    }
}

// A server that is not running: the first advice is to start it.
TEST_F(CheckTest, AStoppedServerIsToldFirstToBeStarted) {
    // A port that was free a moment ago: nothing listens there.
    const int port = [] {
        // Binding to port 0 lets the system pick a free loopback port, and getsockname reads it
        // back. The socket is then closed, so nothing listens on that port.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), size);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size);
        ::close(fd);
        return int(ntohs(a.sin_port));
    }();
    Installation inst;
    // The database name is never reached, since the connection fails first.
    inst.configure(QStringLiteral("127.0.0.1"), port, QStringLiteral("varnok_ram"), user,
                   kPassword);
    const CheckRun r = inst.run();
    EXPECT_EQ(r.status, 1) << r.dump();
    ASSERT_TRUE(r.has(QStringLiteral("✗ Spojení se serverem"))) << r.dump();
    for (const QString &line : r.lines)
        if (line.startsWith(QStringLiteral("✗ Spojení se serverem"))) {
            // Both pieces of advice must be present, and starting the server must come before the
            // network setting bind-address.
            const qsizetype start = line.indexOf(QStringLiteral("systemctl start mariadb"));
            const qsizetype network = line.indexOf(QStringLiteral("bind-address"));
            EXPECT_GT(start, 0) << line.toStdString();
            EXPECT_GT(network, start) << line.toStdString();
        }
}
