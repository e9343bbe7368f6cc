#pragma once

#include "records/opening.h"

#include <QString>
#include <QStringList>
#include <future>
#include <thread>

namespace varnok::test {

class TestDatabase;

// Another program holding a row lock (a locking select in an open
// transaction) for a moment, on its own thread and its own session, so
// that a clerk's statement waits for it on the main thread. It lets go by
// itself; with a connection id to end it first kills that session (the
// clerk waiting for the lock) and then lets go.
class LockHolder {
public:
    // `server`, when given, is the one server ("host:port") of a cluster
    // where the lock is taken: a row lock holds on one node only.
    LockHolder(const TestDatabase &db, QString lockingSelect, int holdMs, qulonglong killId = 0,
               const QString &server = QString());
    // Holds what the statements take (a backup stage that blocks every
    // COMMIT, say) until the release statement.
    LockHolder(const TestDatabase &db, QStringList holdStatements, QString release, int holdMs,
               qulonglong killId = 0, const QString &server = QString());
    ~LockHolder(); // waits until the lock is gone
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // Whether the lock was taken (waits until it is, or the attempt failed).
    bool locked();
    // Whether the holder killed the session it was given.
    bool killed();

private:
    std::promise<bool> m_locked;
    std::future<bool> m_lockedFuture;
    std::promise<bool> m_killed;
    std::future<bool> m_killedFuture;
    std::thread m_thread;
};

// A second clerk generating the same company and year at the same moment,
// on its own thread and session: the race the named lock must decide.
class RivalGeneration {
public:
    // `hosts`, when given, replaces the database's list of servers (a
    // rival on another node of a cluster).
    RivalGeneration(const TestDatabase &db, const QString &ico, const QString &year,
                    const QString &hosts = QString());
    ~RivalGeneration();
    RivalGeneration(const RivalGeneration &) = delete;
    RivalGeneration &operator=(const RivalGeneration &) = delete;

    // Lets the rival go (it waits with an open session until then).
    void go();
    // Waits for its end: the outcome, or the error text when it failed.
    opening::Generation outcome(QString *error);
    // The statements it sent, in order (after outcome()): for a report.
    QStringList statements() const { return m_sent; }

private:
    std::promise<void> m_ready, m_go;
    std::promise<std::pair<opening::Generation, QString>> m_done;
    std::future<std::pair<opening::Generation, QString>> m_doneFuture;
    std::thread m_thread;
    bool m_started = false;
    QStringList m_sent;
};

} // namespace varnok::test
