#pragma once

#include "records/opening.h"
#include "tests/sim/ledger.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace varnok {
class ZConnection;
class ZQuery;
} // namespace varnok

namespace varnok::test {

class TestDatabase;

// Several clerks, each with its own session and dataset, working on a few
// applications through the same opening, calculation and saving code as
// the window, interleaved on one thread in an order drawn from the seed.
// Another program's locks and killed connections come in between.
class Simulator {
public:
    struct Application {
        Ledger::Row row;
        // What generating it ends with when it has no row yet.
        opening::Generation expected;
    };
    struct Stats {
        int steps = 0, typed = 0, saves = 0, failedSaves = 0, conflicts = 0, overwrites = 0,
            takes = 0, orders = 0, generations = 0, rivalGenerations = 0, kills = 0, holds = 0,
            holdKills = 0, timeouts = 0, cancels = 0, faultErrors = 0, inDoubt = 0, escapes = 0,
            commitHolds = 0;
        // On a cluster: conflicts the clerks' sessions met, saves of another
        // clerk on another node let in just before a clerk's write, clerks
        // that went on on another node, nodes stopped in the middle.
        int certificationConflicts = 0, interferences = 0, failovers = 0, nodeStops = 0;
        QStringList otherErrors;
    };

    // With holdCommits, another session sometimes blocks every COMMIT of
    // the server for a moment (a backup): only on a server of its own.
    // With nodeLists (a database on the test cluster), clerk i connects
    // with the list nodeLists[i % n], each list beginning with another
    // node; a node is stopped in the middle of the run and started again.
    Simulator(const TestDatabase &db, quint64 seed, int clerks,
              std::vector<Application> applications, bool verbose, bool holdCommits = false,
              QStringList nodeLists = {});
    ~Simulator();

    void run(double seconds);
    // Everything found wrong, during the run and in the stored rows.
    QStringList violations();
    const Stats &stats() const { return m_stats; }

private:
    struct Clerk;
    void act(Clerk &c, int depth);
    void open(Clerk &c, const Application &app);
    bool generate(Clerk &c, const Application &app);
    void startRow(const Ledger::Row &row, const QString &event);
    void type(Clerk &c);
    void save(Clerk &c, int depth);
    void answerOrder(Clerk &c);
    void kill(Clerk &c);
    void raceGenerations();
    void prepare(Clerk &c);
    // Another clerk on another node saves the same row now (cluster only).
    void interfere(Clerk &other, const Ledger::Row &row);
    Clerk *clerkOnAnotherNode(const Clerk &c);
    // A session on the server the clerk is on, for its kills and checks.
    ZConnection &adminFor(const Clerk &c);
    QString serverOf(const Clerk &c) const;
    QString nextNodeList();
    void failed(Clerk &c, const QString &what, const QString &message);
    void violation(const QString &text);
    void showStatements(const QString &who, const QStringList &sent) const;
    QString event(const Clerk &c, const QString &what) const;
    const Application &pickApplication();
    int pick(int n) { return int(m_rng() % quint64(n)); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }

    const TestDatabase &m_db;
    std::mt19937_64 m_rng;
    std::vector<Application> m_apps;
    bool m_verbose;
    std::unique_ptr<ZConnection> m_admin; // checks, kills
    std::vector<std::unique_ptr<Clerk>> m_clerks;
    Ledger m_ledger;
    QStringList m_violations;
    Stats m_stats;
    int m_races = 0;
    bool m_holdCommits = false;
    QStringList m_nodeLists;
    int m_nextList = 0;
    bool m_interfering = false;
    Clerk *m_acting = nullptr; // the clerk of the running step
    std::map<QString, std::unique_ptr<ZConnection>> m_nodeAdmins;
};

} // namespace varnok::test
