/*
 * Runs two kinds of interference on worker threads, each with its own database session, and
 * reports back to the main thread through promises and futures. A LockHolder runs its hold
 * statements, signals that it holds them, sleeps for the hold time, optionally kills one session,
 * signals whether it did, then releases. A RivalGeneration opens its session, signals that it is
 * ready, waits for go(), runs one generation and hands back the outcome or the error text. Each
 * thread sets every one of its promises on every path that ends in an Error, so the main thread's
 * waits always end.
 */
#include "tests/sim/faults.h"

#include "calc/calc.h"
#include "common/error.h"
#include "records/query.h"
#include "tests/support/testdb.h"

#include <chrono>

namespace varnok::test {

LockHolder::LockHolder(const TestDatabase &db, QString lockingSelect, int holdMs, qulonglong killId,
                       const QString &server)
    : LockHolder(db, {QStringLiteral("start transaction"), lockingSelect}, QStringLiteral("commit"),
                 holdMs, killId, server) {}

LockHolder::LockHolder(const TestDatabase &db, QStringList holdStatements, QString release,
                       int holdMs, qulonglong killId, const QString &server)
    : m_lockedFuture(m_locked.get_future()), m_killedFuture(m_killed.get_future()) {
    // The thread keeps a reference to db, so the TestDatabase must outlive the holder; the
    // destructor joins the thread.
    m_thread = std::thread([this, &db, holdStatements, release, holdMs, killId, server] {
        bool lockSet = false, killSet = false;
        try {
            ZConnection c;
            db.configure(c);
            if (!server.isEmpty())
                c.HostName = server;
            // A clerk between two steps holds no lock; should one do, the
            // holder gives up instead of waiting for the main thread.
            c.run(QStringLiteral("set session innodb_lock_wait_timeout = 3"));
            for (const QString &statement : holdStatements)
                c.run(statement);
            // Set only after every hold statement has run, so locked() returning true means the
            // lock is really held.
            m_locked.set_value(true);
            lockSet = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            bool killed = false;
            if (killId) {
                try {
                    c.run(QStringLiteral("kill connection %1").arg(killId));
                    killed = true;
                } catch (const SqlError &) {
                    // Gone already (reconnected under another id).
                }
            }
            // Reported before the release statement runs, which is enough because killed() joins
            // the thread first anyway.
            m_killed.set_value(killed);
            killSet = true;
            c.run(release);
        } catch (const Error &) {
        }
        // Without these, a failure before a promise is set would leave locked() or killed()
        // waiting forever.
        if (!lockSet)
            m_locked.set_value(false);
        if (!killSet)
            m_killed.set_value(false);
    });
}

LockHolder::~LockHolder() {
    if (m_thread.joinable())
        m_thread.join();
}

bool LockHolder::locked() {
    // A std::future yields its value once, so locked() may be called only once.
    return m_lockedFuture.get();
}

bool LockHolder::killed() {
    // Joining first means that once killed() returns, the holder has also released what it held.
    if (m_thread.joinable())
        m_thread.join();
    return m_killedFuture.get();
}

RivalGeneration::RivalGeneration(const TestDatabase &db, const QString &ico, const QString &year,
                                 const QString &hosts)
    : m_doneFuture(m_done.get_future()) {
    std::future<void> go = m_go.get_future();
    m_thread = std::thread([this, &db, ico, year, hosts, go = std::move(go)]() mutable {
        std::pair<opening::Generation, QString> result{opening::Generation::Existing, QString()};
        bool ready = false;
        try {
            ZConnection c;
            db.configure(c);
            if (!hosts.isEmpty())
                c.HostName = hosts;
            // Statements are appended on this thread; m_done is set after them, so reading m_sent
            // after outcome() needs no other synchronization.
            c.addListener([this](const QString &sql) { m_sent << sql; });
            c.run(QStringLiteral("set names cp1250"));
            m_ready.set_value();
            ready = true;
            go.wait();
            ZQuery q(&c);
            result.first = opening::generate(q, ico, year, &calc::completeGenerated);
        } catch (const Error &e) {
            result.second = e.message();
        }
        // If setup failed before the ready signal, it is still sent, and the thread still waits
        // for go(), so the constructor and go() keep their usual order.
        if (!ready) {
            m_ready.set_value();
            go.wait();
        }
        m_done.set_value(result);
    });
    // Blocks until the rival's session is open or has failed, so a later go() releases only the
    // generation itself, and the race is as close as it can be.
    m_ready.get_future().wait();
}

RivalGeneration::~RivalGeneration() {
    // A rival never released would wait forever and the join would hang; go() may be called at
    // most once, since a promise is set only once.
    if (!m_started)
        go();
    if (m_thread.joinable())
        m_thread.join();
}

void RivalGeneration::go() {
    m_started = true;
    m_go.set_value();
}

opening::Generation RivalGeneration::outcome(QString *error) {
    const auto result = m_doneFuture.get();
    if (error)
        *error = result.second;
    return result.first;
}

} // namespace varnok::test
