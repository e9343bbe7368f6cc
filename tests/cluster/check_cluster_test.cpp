// varnok05-kontrola against the test cluster: each server of IP= named
// with its state, the cluster's size and readiness, InnoDB and a primary
// key on every table, and the unique key that a cluster requires.
#include "check/checks.h"
#include "common/codepage.h"
#include "tests/support/cluster.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

class CheckOnClusterTest : public ::testing::Test {
protected:
    // Any node stopped by an earlier test is restarted first. The install layout is a bin
    // directory holding the resource files the program reads, with varnok05.ini one level above
    // it. The ini lists every cluster host in IP= and is encoded in Windows-1250 with CRLF line
    // ends.
    void SetUp() override {
        VARNOK_REQUIRE_CLUSTER();
        Cluster::ensureAllRunning();
        // The demo rows: the check wants companies in the register.
        m_db = std::make_unique<TestDatabase>(Cluster::settings(), true);
        QDir().mkpath(m_dir.path() + QStringLiteral("/bin"));
        // The files the program reads beside itself, as installed.
        for (const char *name : {"texty.txt", "zadost.fr3"})
            QFile::copy(QStringLiteral(VARNOK_SOURCE_DIR "/resources/") + QLatin1String(name),
                        m_dir.path() + QStringLiteral("/bin/") + QLatin1String(name));
        QFile f(m_dir.path() + QStringLiteral("/varnok05.ini"));
        f.open(QIODevice::WriteOnly);
        const ServerSettings s = Cluster::settings();
        QByteArray bytes;
        cp1250::encode(
            QStringLiteral("[LogOn]\r\nIP=%1\r\nDatabase=%2\r\nUser=%3\r\nPassword=%4\r\n")
                .arg(Cluster::hosts(), m_db->name(), s.user, s.password),
            &bytes);
        f.write(bytes);
    }
    // The database is dropped first, and then any stopped node is restarted so the next test
    // starts with a full cluster. The restart is skipped when no cluster is available, since SetUp
    // skipped in that case.
    void TearDown() override {
        m_db.reset();
        if (Cluster::available())
            Cluster::ensureAllRunning();
    }
    // The program directory ends with a slash, and the program name is passed separately.
    check::Report run() {
        return check::runChecks(m_dir.path() + QStringLiteral("/bin/"), QStringLiteral("varnok05"));
    }
    // Returns the first report line whose text starts with start, printed with its mark. It
    // returns an empty string when no line matches, so a missing line shows up as an empty value
    // in the failed comparison.
    static QString line(const check::Report &r, const QString &start) {
        for (const check::Line &l : r.lines)
            if (l.text.startsWith(start))
                return l.print();
        return QString();
    }
    static std::string dump(const check::Report &r) {
        QStringList all;
        for (const check::Line &l : r.lines)
            all << l.print();
        return all.join(u'\n').toStdString();
    }
    // The text the report uses for the nth server of the IP list, including that node's port.
    QString node(int n) const {
        return QStringLiteral("Server %1 ze seznamu IP (127.0.0.1:%2)")
            .arg(n)
            .arg(Cluster::port(n));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_db;
};

} // namespace

TEST_F(CheckOnClusterTest, AHealthyClusterPassesEveryLineAndNamesEachNode) {
    const check::Report r = run();
    EXPECT_TRUE(r.allOk()) << dump(r);
    // The cluster has three nodes, and each must answer, be Primary and Synced, and be ready.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(line(r, node(n)),
                  QStringLiteral("✓ %1: odpovídá, uzel clusteru Primary, stav Synced, připraven")
                      .arg(node(n)))
            << dump(r);
    EXPECT_EQ(line(r, QStringLiteral("Cluster Galera")),
              QStringLiteral("✓ Cluster Galera: 3 uzly, komponenta Primary, uzel 127.0.0.1:%1 je "
                             "Synced a připraven")
                  .arg(Cluster::port(1)));
    EXPECT_EQ(line(r, QStringLiteral("Cluster: všechny tabulky programu jsou")),
              QStringLiteral("✓ Cluster: všechny tabulky programu jsou InnoDB"));
    EXPECT_EQ(line(r, QStringLiteral("Cluster: všechny tabulky programu mají")),
              QStringLiteral("✓ Cluster: všechny tabulky programu mají primární klíč"));
    EXPECT_EQ(line(r, QStringLiteral("Jedinečný klíč")),
              QStringLiteral("✓ Jedinečný klíč zadost_kredit (ico, rok)"));
}

TEST_F(CheckOnClusterTest, AStoppedNodeAMissingKeyAndATableWithoutPrimaryKeyAreCrosses) {
    // One table loses its unique index and another its primary key, and node 3 is stopped. Each of
    // these must show as a cross, while node 1 still passes.
    m_db->exec(QStringLiteral("alter table zadost_kredit drop index zadost_kredit_ico_rok"));
    m_db->exec(QStringLiteral("alter table adresar drop primary key"));
    Cluster::stopNode(3);
    const check::Report r = run();
    EXPECT_FALSE(r.allOk());
    EXPECT_TRUE(line(r, node(1)).startsWith(QStringLiteral("✓"))) << dump(r);
    EXPECT_TRUE(line(r, node(3)).startsWith(QStringLiteral("✗ %1: neodpovídá").arg(node(3))))
        << dump(r);
    // With node 3 down, the cluster line reports only two nodes.
    EXPECT_TRUE(line(r, QStringLiteral("Cluster Galera"))
                    .startsWith(QStringLiteral("✗ Cluster Galera: jen 2 uzly")))
        << dump(r);
    EXPECT_TRUE(line(r, QStringLiteral("Cluster: tabulky adresar nemají primární klíč"))
                    .startsWith(QStringLiteral("✗")))
        << dump(r);
    EXPECT_TRUE(line(r, QStringLiteral("Jedinečný klíč"))
                    .contains(QStringLiteral("na clusteru je povinný")))
        << dump(r);
}
