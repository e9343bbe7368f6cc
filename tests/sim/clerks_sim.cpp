// Clerks simulator: several real sessions on the test server edit, save,
// answer conflict questions, write the order data and generate years on a
// few applications, while another program holds locks and kills
// connections; then the stored rows are held against what the clerks were
// told. One line of figures; the exit status is 1 on any violation, 77
// without a test server.
//
//   clerks_sim [--seconds N] [--seed S] [--clerks N] [--engine E] [--own-server]
//              [--cluster] [--verbose]
//
// --cluster runs on the test cluster (scripts/cluster.sh, VARNOK05_CLUSTER_ENV):
// the clerks spread over its three nodes, the unique key on (ico, rok) in
// place as a cluster requires, another clerk on another node saving the
// same row just before a clerk's write (a certification conflict), and
// node 2 stopped in the middle of the run and started again.
//
// --engine puts the tables on another engine (MyISAM: no transactions, no
// row locks). --own-server starts a private server for the run (with
// scripts/db.sh), where a backup may block every COMMIT for a moment.
//
// VARNOK05_SIM_SECONDS sets the default length (60 s, 30 s in a sanitizer
// build).
#include "calc/calc.h"
#include "common/error.h"
#include "common/formatsettings.h"
#include "records/history.h"
#include "records/query.h"
#include "tests/sim/simulator.h"
#include "tests/support/cluster.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

using namespace varnok;
using namespace varnok::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr double kDefaultSeconds = 30;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kDefaultSeconds = 30;
#else
constexpr double kDefaultSeconds = 60;
#endif
#else
constexpr double kDefaultSeconds = 60;
#endif

// A schema as offices run it: no unique key on company and year (a
// cluster keeps it: it generates nothing without), and an address book
// that may list a company twice.
void prepareDatabase(TestDatabase &db, std::mt19937_64 &rng, const QString &engine, bool cluster) {
    if (!cluster)
        db.exec(QStringLiteral("alter table zadost_kredit drop index zadost_kredit_ico_rok"));
    if (!engine.isEmpty())
        for (const char *table : {"zadost_kredit", "adresar", "adresarbor", "dealertopc"})
            db.exec(QStringLiteral("alter table %1 engine = %2").arg(QLatin1String(table), engine));
    db.exec(QStringLiteral("alter table adresar drop primary key"));
    db.exec(QStringLiteral("insert into dealertopc (dealer, jmeno) values ('12', 'Sever')"));
    const char *const companies[][3] = {{"101", "Statek Kouřim", "12"},
                                        {"102", "ZD Lány", "7"},
                                        {"103", "Agro Čáslav", "12"},
                                        {"104", "Dvojí zápis", "7"},
                                        {"104", "Dvojí zápis s.r.o.", "7"}};
    for (const auto &c : companies)
        db.exec(
            QStringLiteral("insert into adresar (ico, kodpar, nazevpodni, ulicecislo, posta, "
                           "psc, dealer) values ('%1', 'K%1', '%2', 'Náves 1', 'Obec', "
                           "'12345', '%3')")
                .arg(QString::fromUtf8(c[0]), QString::fromUtf8(c[1]), QString::fromUtf8(c[2])));
    // 103 has no order-data record.
    for (const char *ico : {"101", "102", "104"})
        db.exec(QStringLiteral("insert into adresarbor (ico, kreditnavi) values ('%1', 0)")
                    .arg(QLatin1String(ico)));

    auto pick = [&rng](int n) { return int(rng() % quint64(n)); };
    auto conn = db.connect();
    for (const char *key : {"101/2017", "102/2017", "102/2018"}) {
        const QStringList k = QString::fromLatin1(key).split(u'/');
        db.exec(QStringLiteral("insert into zadost_kredit (ico, rok, nazevpodni, priznani) "
                               "values ('%1', %2, 'Firma %1', '%2-03-01')")
                    .arg(k[0], k[1]));
        ZQuery q(conn.get());
        q.setSqlText(QStringLiteral("select * from zadost_kredit where ico = '%1' and rok = %2")
                         .arg(k[0], k[1]));
        q.open();
        q.edit();
        auto set = [&q](const QString &column, const QString &text) {
            q.fieldByName(column).setAsString(text);
        };
        for (int r = 1; r <= 8; ++r) {
            const QString nn = QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0'));
            set(QStringLiteral("prod%1_hekt").arg(nn), QString::number(pick(300)));
            set(QStringLiteral("prod%1_nahe").arg(nn),
                QStringLiteral("%1,%2").arg(1 + pick(9)).arg(pick(100)));
            set(QStringLiteral("prod%1_cena").arg(nn), QString::number(100 + pick(1900)));
            set(QStringLiteral("plan%1_pv").arg(nn), QString::number(pick(2000)));
        }
        for (int r = 1; r <= 5; ++r)
            set(QStringLiteral("prodej%1").arg(r, 2, 10, QLatin1Char('0')),
                QString::number(pick(200000)));
        set(QStringLiteral("zavazky"), QString::number(pick(500000)));
        set(QStringLiteral("zadost"), QString::number(1000 + pick(500000)));
        calc::recomputeAll(q);
        q.post();
        // The seeded row stands for a generation in the change history,
        // which every later entry of the run builds on.
        history::recordGeneration(q);
    }
}

// A server of the run's own, so that what it does to the whole server
// (blocking every COMMIT) reaches no other test. Stopped and wiped at exit.
class OwnServer {
public:
    bool start() {
        if (!m_dir.isValid())
            return false;
        if (QProcess::execute(script(), {QStringLiteral("start"), m_dir.path()}) != 0)
            return false;
        m_started = true;
        QFile env(m_dir.path() + QStringLiteral("/env"));
        if (!env.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : env.readAll().split('\n')) {
            if (line.startsWith("VARNOK05_DB_PORT="))
                qputenv("VARNOK05_TEST_PORT", line.mid(17));
            if (line.startsWith("VARNOK05_DB_SOCKET="))
                qputenv("VARNOK05_TEST_SOCKET", line.mid(19));
        }
        qputenv("VARNOK05_TEST_HOST", "127.0.0.1");
        return true;
    }
    ~OwnServer() {
        if (m_started)
            QProcess::execute(script(), {QStringLiteral("wipe"), m_dir.path()});
    }

private:
    static QString script() { return QStringLiteral(VARNOK_SOURCE_DIR "/scripts/db.sh"); }
    QTemporaryDir m_dir;
    bool m_started = false;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // As the window sets it when it is first shown.
    setDecimalSeparator(u',');
    double seconds = kDefaultSeconds;
    if (qEnvironmentVariableIsSet("VARNOK05_SIM_SECONDS"))
        seconds = qEnvironmentVariable("VARNOK05_SIM_SECONDS").toDouble();
    quint64 seed = (quint64(std::random_device()()) << 32) ^ std::random_device()();
    int clerks = 4;
    bool verbose = false, ownServer = false, cluster = false;
    QString engine;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--seconds") && hasValue)
            seconds = args[++i].toDouble();
        else if (a == QLatin1String("--seed") && hasValue)
            seed = args[++i].toULongLong();
        else if (a == QLatin1String("--clerks") && hasValue)
            clerks = qMax(2, args[++i].toInt());
        else if (a == QLatin1String("--engine") && hasValue)
            engine = args[++i];
        else if (a == QLatin1String("--own-server"))
            ownServer = true;
        else if (a == QLatin1String("--cluster"))
            cluster = true;
        else if (a == QLatin1String("--verbose"))
            verbose = true;
        else {
            std::fprintf(stderr,
                         "usage: clerks_sim [--seconds N] [--seed S] [--clerks N] [--engine E] "
                         "[--own-server] [--cluster] [--verbose]\n");
            return 2;
        }
    }
    if (cluster && !Cluster::available()) {
        std::printf("clerks_sim: no test cluster (run ./test.sh)\n");
        return 77;
    }
    if (!cluster && !ServerSettings::fromEnvironment().available()) {
        std::printf("clerks_sim: no test server (run ./test.sh)\n");
        return 77;
    }
    OwnServer server;
    if (ownServer && !server.start()) {
        std::fprintf(stderr, "clerks_sim: the run's own server did not start\n");
        return 1;
    }
    // The seed first, for a run that does not get to its summary.
    std::fprintf(stderr, "clerks_sim: seed %llu, %g s, %d clerks\n", (unsigned long long)seed,
                 seconds, clerks);
    try {
        std::mt19937_64 rng(seed);
        TestDatabase db = cluster ? TestDatabase(Cluster::settings(), false) : TestDatabase();
        prepareDatabase(db, rng, engine, cluster);
        // Each clerk's list of nodes begins with another node.
        QStringList nodeLists;
        if (cluster) {
            QStringList hosts = Cluster::hosts().split(u',');
            for (int i = 0; i < hosts.size(); ++i, hosts.append(hosts.takeFirst()))
                nodeLists << hosts.join(u',');
        }
        using G = opening::Generation;
        auto row = [](const char *ico, const char *year) {
            return Ledger::Row{QLatin1String(ico), QLatin1String(year)};
        };
        Simulator sim(db, rng(), clerks,
                      {{row("101", "2017"), G::Generated},
                       {row("102", "2017"), G::Generated},
                       {row("101", "2018"), G::Generated},
                       {row("102", "2018"), G::Generated},
                       {row("103", "2017"), G::Generated},
                       {row("103", "2018"), G::Generated},
                       {row("104", "2018"), G::ListedTwice},
                       {row("105", "2018"), G::NotInAddressBook}},
                      verbose, ownServer, nodeLists);
        sim.run(seconds);
        const QStringList violations = sim.violations();
        const Simulator::Stats &s = sim.stats();
        for (const QString &v : violations)
            std::fprintf(stderr, "violation: %s\n", qPrintable(v));
        for (const QString &e : s.otherErrors)
            std::fprintf(stderr, "error shown to a clerk: %s\n", qPrintable(e));
        std::printf(
            "clerks_sim: seed %llu, %d steps, %d saves (%d failed), %d conflicts (%d přepsat, %d "
            "převzít), %d order data, %d generations (%d raced), faults survived %d "
            "(%d kills, %d lock holds: %d killed the waiter, %d outlasted the wait, %d ended by "
            "\"Zrušit\"; %d COMMITs held by a backup; %d "
            "commits unanswered), %d questions answered \"zpět\", %d kinds of other errors, "
            "violations %lld\n",
            (unsigned long long)seed, s.steps, s.saves, s.failedSaves, s.conflicts, s.overwrites,
            s.takes, s.orders, s.generations, s.rivalGenerations, s.kills + s.holds, s.kills,
            s.holds, s.holdKills, s.timeouts, s.cancels, s.commitHolds, s.inDoubt, s.escapes,
            int(s.otherErrors.size()), (long long)violations.size());
        if (cluster)
            std::printf("clerks_sim: cluster: %d certification conflicts (%d saves of another "
                        "clerk let in just before a write), %d failovers to another node, %d "
                        "node stopped and started again, violations %lld\n",
                        s.certificationConflicts, s.interferences, s.failovers, s.nodeStops,
                        (long long)violations.size());
        return violations.isEmpty() ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "clerks_sim: %s (seed %llu)\n", e.what(), (unsigned long long)seed);
        return 1;
    }
}
