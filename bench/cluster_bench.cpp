// A save and a generation on the test cluster (scripts/cluster.sh) against
// one server (the test server), median of many; and the time from a
// node's stop to the next completed save of a clerk who was on it.
//
//   VARNOK05_CLUSTER_ENV=build/cluster/env VARNOK05_TEST_PORT=... build/bench/cluster_bench
//
// Prints one table row per figure (markdown), for bench/RESULTS.md.
#include "calc/calc.h"
#include "common/error.h"
#include "common/formatsettings.h"
#include "records/opening.h"
#include "records/query.h"
#include "records/saving.h"
#include "tests/support/cluster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace varnok;
using namespace varnok::test;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void seed(TestDatabase &db, int companies) {
    for (int i = 1; i <= companies; ++i)
        db.exec(QStringLiteral("insert into adresar (ico, kodpar, nazevpodni) values ('%1', "
                               "'K%1', 'Firma %1')")
                    .arg(i));
    db.exec(QStringLiteral("insert into zadost_kredit (ico, rok, zavazky, prod01_hekt, "
                           "prod01_nahe, prod01_cena) values ('1', 2017, 5, 100, 6.5, 4200)"));
}

// Milliseconds of one save of one changed input, and of one generation.
struct Figures {
    double save = 0, generation = 0;
};

Figures measure(TestDatabase &db, int saves, int generations) {
    auto conn = db.connect();
    ZQuery q(conn.get());
    conn->run(QStringLiteral("set names cp1250"));
    conn->run(QStringLiteral("start transaction"));
    opening::selectRow(q, QStringLiteral("1"), QStringLiteral("2017"));
    std::vector<double> times;
    QElapsedTimer t;
    for (int i = 0; i < saves; ++i) {
        q.edit();
        q.fieldByName(QStringLiteral("zavazky")).setAsInteger(100 + i);
        t.start();
        calc::commitApplication(q, {});
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    Figures f;
    f.save = median(times);
    times.clear();
    ZQuery g(conn.get());
    for (int i = 0; i < generations; ++i) {
        t.start();
        opening::generate(g, QString::number(2 + i), QStringLiteral("2018"),
                          &calc::completeGenerated);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    f.generation = median(times);
    return f;
}

// From the moment node 1 has stopped (or been killed) to the clerk's save
// completed on node 2: the first save meets the lost connection and
// reconnects, the clerk saves again at once.
double failover(TestDatabase &db, bool kill) {
    auto conn = db.connect();
    ZQuery q(conn.get());
    conn->run(QStringLiteral("start transaction"));
    opening::selectRow(q, QStringLiteral("1"), QStringLiteral("2017"));
    q.edit();
    q.fieldByName(QStringLiteral("zavazky")).setAsInteger(7);
    if (kill)
        Cluster::killNode(1);
    else
        Cluster::stopNode(1);
    QElapsedTimer t;
    t.start();
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            calc::commitApplication(q, {});
            break;
        } catch (const Error &) {
            // "Spojení se serverem bylo obnoveno…": the clerk saves again.
        }
    }
    const double ms = t.nsecsElapsed() / 1e6;
    Cluster::startNode(1);
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    setDecimalSeparator(u',');
    if (!Cluster::available() || !ServerSettings::fromEnvironment().available()) {
        std::fprintf(stderr, "cluster_bench: needs VARNOK05_CLUSTER_ENV and the test server\n");
        return 77;
    }
    constexpr int kSaves = 101, kGenerations = 41;
    try {
        TestDatabase single;
        seed(single, kGenerations + 1);
        const Figures one = measure(single, kSaves, kGenerations);
        TestDatabase cluster(Cluster::settings(), false);
        seed(cluster, kGenerations + 1);
        const Figures three = measure(cluster, kSaves, kGenerations);
        std::printf("| A save of one changed input: read under lock, post, commit, start "
                    "transaction, read back (median of %d) | %.2f ms | %.2f ms |\n",
                    kSaves, one.save, three.save);
        std::printf("| A generation with its completion (median of %d) | %.2f ms | %.2f ms |\n",
                    kGenerations, one.generation, three.generation);
        std::vector<double> stops, kills;
        for (int i = 0; i < 3; ++i) {
            stops.push_back(failover(cluster, false));
            kills.push_back(failover(cluster, true));
        }
        std::printf("| Node stopped (shutdown), to the next save completed on another node "
                    "(median of 3) | | %.0f ms |\n",
                    median(stops));
        std::printf("| Node killed (SIGKILL), to the next save completed on another node "
                    "(median of 3) | | %.0f ms |\n",
                    median(kills));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cluster_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
