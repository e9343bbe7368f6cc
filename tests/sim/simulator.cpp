#include "tests/sim/simulator.h"

#include "calc/calc.h"
#include "common/error.h"
#include "records/query.h"
#include "records/saving.h"
#include "tests/sim/faults.h"
#include "tests/support/cluster.h"
#include "tests/support/consistency.h"
#include "tests/support/historyreplay.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <poll.h>

namespace varnok::test {

namespace {

// What leaving a field runs, as the window's exit handlers do.
enum class Exit { None, Row, Sales, PreviousSales, Land, Summary };

struct Input {
    QString column;
    Exit exit;
};

QString two(int r) {
    return QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0'));
}

// The fields a clerk types into: the sixteen product rows on screen (the
// derived ones too, which their exit recomputes at once), sales, land,
// the credit summary's inputs, the date of granting and remarks.
std::vector<Input> inputs() {
    std::vector<Input> list;
    for (int r = 1; r <= 16; ++r)
        for (const char *suffix : {"_hekt", "_nahe", "_celk", "_cena", "_suma"})
            list.push_back({QStringLiteral("prod") + two(r) + QLatin1String(suffix), Exit::Row});
    for (int r = 1; r <= 16; ++r) {
        list.push_back({QStringLiteral("plan") + two(r) + QStringLiteral("_pv"), Exit::Row});
        list.push_back({QStringLiteral("plan") + two(r), Exit::Row});
    }
    for (int r = 1; r <= 11; ++r) {
        list.push_back({QStringLiteral("prodej") + two(r), Exit::Sales});
        list.push_back(
            {QStringLiteral("prodej") + two(r) + QStringLiteral("_min"), Exit::PreviousSales});
    }
    for (const char *c : {"zem_puda_vlast", "zem_puda_najem"})
        list.push_back({QLatin1String(c), Exit::Land});
    for (const char *c : {"zavazky", "pohledavky", "zadost"})
        list.push_back({QLatin1String(c), Exit::Summary});
    for (const char *c : {"nakup_min", "zadost_min", "priznani", "pozn_duvod", "plateb_moralka"})
        list.push_back({QLatin1String(c), Exit::None});
    return list;
}

// Fields most clerks touch, so that two of them often change the same one.
const char *const kHot[] = {"prod01_hekt", "prod02_hekt", "prod01_nahe", "prod02_cena",
                            "zavazky",     "zadost",      "prodej01",    "pozn_duvod"};

// Inputs that are stored as typed (and kredit, set by its double-click).
bool isInput(const QString &column) {
    return !column.endsWith(QLatin1String("_celk")) && !column.endsWith(QLatin1String("_suma")) &&
           !(column.startsWith(QLatin1String("plan")) && !column.endsWith(QLatin1String("_pv"))) &&
           column != QLatin1String("pohledavky");
}

QStringList inputColumns() {
    QStringList names;
    for (const Input &i : inputs())
        if (isInput(i.column))
            names << i.column;
    names << QStringLiteral("kredit");
    return names;
}

std::map<QString, QVariant> storedInputs(ZQuery &q) {
    std::map<QString, QVariant> values;
    for (const QString &name : inputColumns())
        values[name] = q.fieldByName(name).value();
    return values;
}

bool lostConnection(const QString &message) {
    return message.contains(QStringLiteral("Spojení se serverem bylo obnoveno")) ||
           message.contains(QStringLiteral("Lost connection")) ||
           message.contains(QStringLiteral("gone away")) ||
           message.contains(QStringLiteral("Connection was killed"));
}

bool lockTimeout(const QString &message) {
    return message.contains(QStringLiteral("Záznam právě drží")) ||
           message.contains(QStringLiteral("Čekání na databázový server bylo zrušeno")) ||
           message.contains(QStringLiteral("Lock wait timeout"));
}

} // namespace

struct Simulator::Clerk {
    int index = 0;
    std::unique_ptr<ZConnection> connection;
    std::unique_ptr<ZQuery> q;
    Ledger::Row row;
    bool pendingOrder = false; // "Uložit částku kreditu do objednávek?" is on screen
    qulonglong id = 0;         // the session's id on the server
    bool fresh = true;         // (re)connected since the last session settings
    QStringList sent;          // statements of the running step
    int cancelAfterMs = 0;     // presses "Zrušit" after so long a wait; 0: waits
    QVariant creditFrom;       // zadost when the credit was double-clicked
    unsigned int port = 0;     // the server the session is on
};

Simulator::Simulator(const TestDatabase &db, quint64 seed, int clerks,
                     std::vector<Application> applications, bool verbose, bool holdCommits,
                     QStringList nodeLists)
    : m_db(db), m_rng(seed), m_apps(std::move(applications)), m_verbose(verbose),
      m_admin(db.connect()), m_holdCommits(holdCommits), m_nodeLists(std::move(nodeLists)) {
    for (int i = 0; i < clerks; ++i) {
        auto c = std::make_unique<Clerk>();
        c->index = i + 1;
        c->connection = db.connect();
        if (!m_nodeLists.isEmpty()) {
            // Spread over the nodes, each clerk's list beginning elsewhere.
            c->connection->HostName = m_nodeLists.at(i % m_nodeLists.size());
        } else if (i % 2 == 1) {
            // Every other clerk on a server that keeps REPEATABLE READ (a
            // binary log the session cannot ask about).
            c->connection->BinlogFormatVariable = QStringLiteral("@@session.no_such_variable");
        }
        Clerk *raw = c.get();
        c->connection->addListener([this, raw](const QString &sql) {
            raw->sent << sql;
            if (sql == QLatin1String("set names cp1250")) {
                raw->fresh = true;
                // A reconnect has chosen its server before it sets names.
                const ZConnection &conn = *raw->connection;
                if (conn.connected() && raw->port && conn.server().port != raw->port) {
                    ++m_stats.failovers;
                    if (m_verbose)
                        std::fprintf(
                            stderr, "%s\n",
                            qPrintable(event(
                                *raw, QStringLiteral("went on at %1").arg(conn.server().text()))));
                }
                if (conn.connected())
                    raw->port = conn.server().port;
            }
        });
        // The window's wait: the clerk waits, or ends the statement with
        // "Zrušit" once the wait has lasted cancelAfterMs.
        c->connection->setWaitHandler([raw](int socket, int waitedMs) {
            pollfd p{socket, POLLIN, 0};
            if (raw->cancelAfterMs <= 0) {
                while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
                }
                return true;
            }
            return ::poll(&p, 1, qMax(0, raw->cancelAfterMs - waitedMs)) > 0;
        });
        c->connection->run(QStringLiteral("set names cp1250"));
        c->port = c->connection->server().port;
        c->q = std::make_unique<ZQuery>(c->connection.get());
        m_clerks.push_back(std::move(c));
    }
    for (const Application &app : m_apps) {
        ZQuery q(m_admin.get());
        opening::selectRow(q, app.row.ico, app.row.year);
        if (!q.isEmpty())
            m_ledger.start(app.row, storedInputs(q), QStringLiteral("start"));
    }
}

Simulator::~Simulator() = default;

QString Simulator::event(const Clerk &c, const QString &what) const {
    return QStringLiteral("step %1 clerk %2 %3").arg(m_stats.steps).arg(c.index).arg(what);
}

void Simulator::violation(const QString &text) {
    m_violations << text;
    std::fprintf(stderr, "VIOLATION at step %d: %s\n", m_stats.steps, qPrintable(text));
    if (m_verbose && m_acting)
        showStatements(QStringLiteral("clerk %1").arg(m_acting->index), m_acting->sent);
}

void Simulator::showStatements(const QString &who, const QStringList &sent) const {
    std::fprintf(stderr, "  statements of %s:\n", qPrintable(who));
    for (const QString &sql : sent)
        std::fprintf(stderr, "    %s\n", qPrintable(sql.left(200).replace(u'\n', u' ')));
}

void Simulator::failed(Clerk &c, const QString &what, const QString &message) {
    if (lostConnection(message) || lockTimeout(message)) {
        ++m_stats.faultErrors;
    } else {
        const QString line = what + QStringLiteral(": ") + message.section(u'\n', 0, 0);
        if (!m_stats.otherErrors.contains(line))
            m_stats.otherErrors << line;
    }
    if (m_verbose)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(event(c, what)),
                     qPrintable(message.section(u'\n', 0, 0)));
}

const Simulator::Application &Simulator::pickApplication() {
    // Most work goes to the first two, so clerks meet on them.
    const int r = pick(10);
    if (r < 4)
        return m_apps.at(0);
    if (r < 6)
        return m_apps.at(1);
    return m_apps.at(size_t(pick(int(m_apps.size()))));
}

void Simulator::prepare(Clerk &c) {
    if (!c.fresh)
        return;
    try {
        // A lock left behind by mistake costs a clerk seconds, not the run.
        c.connection->run(QStringLiteral("set session innodb_lock_wait_timeout = 10"));
        const ResultSet r = c.connection->run(QStringLiteral("select connection_id()"));
        c.id = r.rows.front().front().toULongLong();
        c.fresh = false;
    } catch (const Error &) {
        c.id = 0;
    }
}

QString Simulator::serverOf(const Clerk &c) const {
    return c.connection->connected() ? c.connection->server().text() : QString();
}

ZConnection &Simulator::adminFor(const Clerk &c) {
    const QString server = serverOf(c);
    if (m_nodeLists.isEmpty() || server.isEmpty())
        return *m_admin;
    std::unique_ptr<ZConnection> &admin = m_nodeAdmins[server];
    if (!admin) {
        admin = m_db.connect();
        admin->HostName = server; // that node only: a session id means nothing elsewhere
    }
    return *admin;
}

QString Simulator::nextNodeList() {
    return m_nodeLists.isEmpty() ? QString() : m_nodeLists.at(m_nextList++ % m_nodeLists.size());
}

Simulator::Clerk *Simulator::clerkOnAnotherNode(const Clerk &c) {
    std::vector<Clerk *> others;
    for (auto &o : m_clerks)
        if (o.get() != &c && !o->pendingOrder && o->connection->connected() &&
            o->connection->server().port != c.connection->server().port)
            others.push_back(o.get());
    return others.empty() ? nullptr : others.at(size_t(pick(int(others.size()))));
}

void Simulator::interfere(Clerk &other, const Ledger::Row &row) {
    prepare(other);
    try {
        if (!(other.row == row) || !other.q->active() || other.q->isEmpty()) {
            const Application *app = nullptr;
            for (const Application &a : m_apps)
                if (a.row == row)
                    app = &a;
            if (!app)
                return;
            open(other, *app);
            if (!(other.row == row) || !other.q->active() || other.q->isEmpty())
                return;
        }
        type(other);
        ++m_stats.interferences;
        save(other, 1);
    } catch (const Error &e) {
        failed(other, QStringLiteral("interfering save"), e.message());
    }
}

void Simulator::run(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // On a cluster node 2 stops for the middle of the run: its clerks go
    // on on the next node of their lists.
    bool stopped = false, restarted = m_nodeLists.isEmpty();
    while (elapsed() < seconds) {
        if (!m_nodeLists.isEmpty() && !stopped && elapsed() >= seconds * 0.35) {
            stopped = true;
            if (m_verbose)
                std::fprintf(stderr, "step %d: node 2 stops\n", m_stats.steps);
            Cluster::stopNode(2);
            ++m_stats.nodeStops;
        }
        if (stopped && !restarted && elapsed() >= seconds * 0.65) {
            restarted = true;
            if (m_verbose)
                std::fprintf(stderr, "step %d: node 2 starts again\n", m_stats.steps);
            Cluster::startNode(2);
        }
        ++m_stats.steps;
        m_acting = nullptr;
        if (chance(0.03)) {
            kill(*m_clerks.at(size_t(pick(int(m_clerks.size())))));
            continue;
        }
        if (chance(0.02)) {
            raceGenerations();
            continue;
        }
        act(*m_clerks.at(size_t(pick(int(m_clerks.size())))), 0);
    }
    if (stopped && !restarted)
        Cluster::startNode(2);
    for (auto &c : m_clerks)
        m_stats.certificationConflicts += c->connection->certificationConflicts();
    // The clerks go home: edits not saved are dropped.
    for (auto &c : m_clerks) {
        try {
            c->q->close();
            c->connection->run(QStringLiteral("rollback"));
        } catch (const Error &) {
        }
    }
}

void Simulator::act(Clerk &c, int depth) {
    m_acting = &c;
    prepare(c);
    ZQuery &q = *c.q;
    try {
        if (!q.active() || q.isEmpty()) {
            open(c, pickApplication());
        } else if (c.pendingOrder) {
            answerOrder(c);
        } else {
            const int r = pick(100);
            if (r < 55)
                type(c);
            else if (r < 77)
                save(c, depth);
            else if (r < 85)
                open(c, pickApplication());
            else if (r < 90) {
                // Double-click on the credit.
                calc::credit(q);
                c.creditFrom = q.fieldByName(QStringLiteral("zadost")).value();
                ++m_stats.typed;
            } else
                type(c);
        }
    } catch (const Error &e) {
        failed(c, QStringLiteral("step"), e.message());
    }
}

void Simulator::kill(Clerk &c) {
    if (!c.id)
        return;
    try {
        adminFor(c).run(QStringLiteral("kill connection %1").arg(c.id));
        ++m_stats.kills;
        if (m_verbose)
            std::fprintf(stderr, "%s\n", qPrintable(event(c, QStringLiteral("killed"))));
    } catch (const SqlError &) {
        // Already gone.
    }
    c.id = 0;
}

void Simulator::raceGenerations() {
    // Two clerks generate a year nobody has at the same moment.
    const QString ico = QStringLiteral("103");
    const QString year = QString::number(3000 + ++m_races);
    RivalGeneration a(m_db, ico, year, nextNodeList()), b(m_db, ico, year, nextNodeList());
    a.go();
    b.go();
    QString errorA, errorB;
    const opening::Generation outcomeA = a.outcome(&errorA), outcomeB = b.outcome(&errorB);
    m_stats.rivalGenerations += 2;
    if (!errorA.isEmpty())
        failed(*m_clerks.front(), QStringLiteral("raced generation"), errorA);
    if (!errorB.isEmpty())
        failed(*m_clerks.front(), QStringLiteral("raced generation"), errorB);
    if (errorA.isEmpty() && errorB.isEmpty() &&
        int(outcomeA == opening::Generation::Generated) +
                int(outcomeB == opening::Generation::Generated) !=
            1) {
        violation(ico + u'/' + year +
                  QStringLiteral(": two generations at once ended as %1 and %2")
                      .arg(int(outcomeA))
                      .arg(int(outcomeB)));
        if (m_verbose) {
            showStatements(QStringLiteral("the first"), a.statements());
            showStatements(QStringLiteral("the second"), b.statements());
        }
    }
}

void Simulator::open(Clerk &c, const Application &app) {
    ZQuery &q = *c.q;
    // Leaving the row: "pozor" answered "zpět" keeps it, "pokračovat"
    // drops the edits.
    if (q.active() && q.modified()) {
        if (chance(0.2))
            return;
        q.close();
        opening::runStatement(q, QStringLiteral("rollback"));
    } else {
        q.close();
        opening::endStaleSnapshot(q);
    }
    c.pendingOrder = false;
    c.creditFrom = QVariant();
    opening::selectRow(q, app.row.ico, app.row.year);
    if (q.isEmpty()) {
        q.close();
        // "Vygenerovat větu žádosti pro rok …?"
        if (chance(0.1) || !generate(c, app))
            return;
    }
    q.close();
    opening::runStatement(q, QStringLiteral("start transaction"));
    opening::selectRow(q, app.row.ico, app.row.year);
    if (q.isEmpty()) {
        q.close();
        return;
    }
    c.row = app.row;
    if (!m_ledger.knows(app.row))
        violation(app.row.text() + QStringLiteral(": a row came without a generation"));
}

bool Simulator::generate(Clerk &c, const Application &app) {
    // Half the time a second clerk generates the same year at once.
    std::unique_ptr<RivalGeneration> rival;
    if (chance(0.5))
        rival = std::make_unique<RivalGeneration>(m_db, app.row.ico, app.row.year, nextNodeList());
    if (rival)
        rival->go();
    opening::Generation outcome = opening::Generation::Existing;
    QString error;
    try {
        outcome = opening::generate(*c.q, app.row.ico, app.row.year, &calc::completeGenerated);
    } catch (const Error &e) {
        error = e.message();
    }
    int generated = outcome == opening::Generation::Generated && error.isEmpty();
    if (rival) {
        QString rivalError;
        const opening::Generation theirs = rival->outcome(&rivalError);
        ++m_stats.rivalGenerations;
        if (rivalError.isEmpty()) {
            generated += theirs == opening::Generation::Generated;
            if (theirs != outcome && error.isEmpty() &&
                !(theirs == opening::Generation::Generated) &&
                !(outcome == opening::Generation::Generated))
                violation(app.row.text() + QStringLiteral(": two generations at once ended "
                                                          "differently"));
        } else {
            failed(c, QStringLiteral("rival generation"), rivalError);
        }
    }
    if (generated > 1) {
        violation(app.row.text() + QStringLiteral(": generated twice"));
        if (m_verbose && rival)
            showStatements(QStringLiteral("the rival"), rival->statements());
    }
    if (!error.isEmpty()) {
        failed(c, QStringLiteral("generation"), error);
        return false;
    }
    if (outcome == opening::Generation::Generated || outcome == opening::Generation::Existing) {
        if (app.expected != opening::Generation::Generated)
            violation(app.row.text() + QStringLiteral(": generated a row for a company "
                                                      "that has none to generate"));
        if (generated)
            ++m_stats.generations;
        if (!m_ledger.knows(app.row))
            startRow(app.row, event(c, QStringLiteral("generated")));
        return true;
    }
    if (outcome != app.expected)
        violation(app.row.text() + QStringLiteral(": generation ended as %1, expected %2")
                                       .arg(int(outcome))
                                       .arg(int(app.expected)));
    return false;
}

void Simulator::startRow(const Ledger::Row &row, const QString &event) {
    ZQuery q(m_admin.get());
    opening::selectRow(q, row.ico, row.year);
    if (q.isEmpty()) {
        violation(row.text() + QStringLiteral(": generated, but no row"));
        return;
    }
    m_ledger.start(row, storedInputs(q), event);
    // A generated row is committed with its figures in line with what
    // was copied into it.
    const QStringList figures =
        inconsistentFigures(*m_admin, QStringLiteral("ico = ") + m_admin->doubleQuoted(row.ico) +
                                          QStringLiteral(" and rok = ") + row.year);
    for (const QString &f : figures)
        violation(row.text() + QStringLiteral(": generated with figure ") + f);
}

void Simulator::type(Clerk &c) {
    static const std::vector<Input> all = inputs();
    ZQuery &q = *c.q;
    Input in = all.at(size_t(pick(int(all.size()))));
    if (chance(0.5)) {
        const QString hot = QLatin1String(kHot[pick(int(std::size(kHot)))]);
        for (const Input &i : all)
            if (i.column == hot)
                in = i;
    }
    const QString &col = in.column;
    QString text;
    if (col.endsWith(QLatin1String("_nahe")))
        text = QStringLiteral("%1,%2").arg(pick(15)).arg(pick(100), 2, 10, QLatin1Char('0'));
    else if (col.endsWith(QLatin1String("_hekt")))
        text = QString::number(pick(300));
    else if (col.endsWith(QLatin1String("_cena")))
        text = QString::number(100 + pick(1900));
    else if (col.startsWith(QLatin1String("plan")) || col.startsWith(QLatin1String("zem_")))
        text = QString::number(pick(2000));
    else if (col.startsWith(QLatin1String("prodej")))
        text = QString::number(pick(200000));
    else if (col == QLatin1String("priznani"))
        text = chance(0.1)
                   ? QString()
                   : QStringLiteral("%1.%2.%3").arg(1 + pick(28)).arg(1 + pick(12)).arg(c.row.year);
    else if (col == QLatin1String("pozn_duvod") || col == QLatin1String("plateb_moralka")) {
        static const char *const texts[] = {"Novák", "NOVAK",  "novák",         "Dvořák a syn",
                                            "dobrá", "špatná", "Žluťoučký kůň", ""};
        text = QString::fromUtf8(texts[pick(int(std::size(texts)))]);
    } else
        text = QString::number(pick(500000));

    q.edit();
    q.fieldByName(col).setAsString(text);
    ++m_stats.typed;
    switch (in.exit) {
    case Exit::Row:
        calc::radek(q, calc::rowOfColumn(col));
        break;
    case Exit::Sales:
        calc::salesTotal(q);
        break;
    case Exit::PreviousSales:
        calc::previousSalesTotal(q);
        break;
    case Exit::Land:
        calc::landTotal(q);
        break;
    case Exit::Summary:
        calc::pkredit(q);
        break;
    case Exit::None:
        break;
    }
}

void Simulator::save(Clerk &c, int depth) {
    ZQuery &q = *c.q;
    // What this save writes unless the clerk takes the other value: the
    // inputs changed since the row was read.
    const ZQuery::Snapshot before = q.snapshot();
    struct Write {
        QString field;
        QVariant value, read;
    };
    std::vector<Write> writes;
    const QStringList tracked = inputColumns();
    for (int i = 0; i < q.fieldCount(); ++i) {
        const size_t k = size_t(i);
        if (before.typed[k] && before.written[k] && before.values[k] != before.original[k] &&
            tracked.contains(q.field(i).fieldName()))
            writes.push_back({q.field(i).fieldName(), before.values[k], before.original[k]});
    }

    std::map<QString, bool> answers; // field -> "přepsat"
    auto ask = [&](const WriteConflict &conflict) {
        // Sometimes the clerk stops the save ("zpět", Esc): nothing is
        // written and the values stay for a later save.
        if (chance(0.15)) {
            for (const FieldConflict &f : conflict.fields())
                m_ledger.note(c.row, f.field,
                              event(c, QStringLiteral("asked (theirs %1, ours %2): zpět")
                                           .arg(f.theirs, f.ours)));
            return saving::ConflictAnswer::Cancel;
        }
        const bool keepMine = chance(0.5);
        for (const FieldConflict &f : conflict.fields()) {
            ++m_stats.conflicts;
            answers[f.field] = keepMine;
            m_ledger.note(c.row, f.field,
                          event(c, QStringLiteral("asked (theirs %1, ours %2): %3")
                                       .arg(f.theirs, f.ours,
                                            keepMine ? QStringLiteral("přepsat")
                                                     : QStringLiteral("převzít"))));
        }
        ++(keepMine ? m_stats.overwrites : m_stats.takes);
        // No row lock may be held while the question is on screen.
        if (c.id) {
            const ResultSet r = adminFor(c).run(
                QStringLiteral("select coalesce(sum(trx_rows_locked), 0) from "
                               "information_schema.innodb_trx where trx_mysql_thread_id = %1")
                    .arg(c.id));
            if (!r.rows.empty() && r.rows.front().front().toLongLong() > 0) {
                violation(event(c, QStringLiteral("holds row locks while asking about %1")
                                       .arg(conflict.fields().front().field)));
                return keepMine ? saving::ConflictAnswer::KeepMine
                                : saving::ConflictAnswer::TakeTheirs;
            }
        }
        // Meanwhile other clerks go on working.
        if (depth == 0 && chance(0.3))
            for (int n = 1 + pick(2); n > 0; --n) {
                Clerk &other = *m_clerks.at(size_t(pick(int(m_clerks.size()))));
                if (&other != &c)
                    act(other, depth + 1);
            }
        return keepMine ? saving::ConflictAnswer::KeepMine : saving::ConflictAnswer::TakeTheirs;
    };

    // Another program holds the row for a moment; sometimes it ends this
    // clerk's session while it waits, sometimes it outlasts the wait.
    std::unique_ptr<LockHolder> holder;
    bool shortWait = false;
    if (chance(0.1) && c.id) {
        shortWait = chance(0.15);
        int holdMs = 20 + pick(600);
        if (shortWait) {
            c.connection->run(QStringLiteral("set session innodb_lock_wait_timeout = 1"));
            holdMs = 1600;
        }
        // Or the clerk tires of waiting and presses "Zrušit".
        if (!shortWait && chance(0.2)) {
            c.cancelAfterMs = 200 + pick(300);
            holdMs = 1200;
        }
        const qulonglong killId = !shortWait && !c.cancelAfterMs && chance(0.25) ? c.id : 0;
        holder = std::make_unique<LockHolder>(
            m_db,
            QStringLiteral("select id from zadost_kredit where ico = ") +
                m_admin->doubleQuoted(c.row.ico) + QStringLiteral(" and rok = ") + c.row.year +
                QStringLiteral(" for update"),
            holdMs, killId, m_nodeLists.isEmpty() ? QString() : serverOf(c));
        if (!holder->locked())
            holder.reset();
    }

    // A backup blocks every COMMIT for a moment: the clerk presses
    // "Zrušit", or the session's lock wait bound ends the COMMIT.
    std::unique_ptr<LockHolder> backup;
    bool commitTimeout = false;
    if (!holder && m_holdCommits && chance(0.08) && c.id) {
        commitTimeout = chance(0.5);
        if (commitTimeout)
            c.connection->run(QStringLiteral("set session lock_wait_timeout = 1"));
        else
            c.cancelAfterMs = 200 + pick(300);
        backup =
            std::make_unique<LockHolder>(m_db,
                                         QStringList{QStringLiteral("backup stage start"),
                                                     QStringLiteral("backup stage block_commit")},
                                         QStringLiteral("backup stage end"), 1500);
        if (!backup->locked())
            backup.reset();
        else
            ++m_stats.commitHolds;
    }

    // The credit computed on a double-click from the amount still in the
    // window: the save must store it computed from the saved amount.
    const ZField *zadost = q.findField(QStringLiteral("zadost"));
    const ZField *kredit = q.findField(QStringLiteral("kredit"));
    const bool creditWritten =
        zadost && kredit && !before.typed[size_t(kredit->index())] &&
        before.written[size_t(kredit->index())] &&
        before.values[size_t(kredit->index())] != before.original[size_t(kredit->index())];
    const bool creditComputed = creditWritten && c.creditFrom.isValid() &&
                                before.values[size_t(zadost->index())] == c.creditFrom;
    // A double-click that left the credit as it was still makes a merge
    // compute it anew from the merged amount (another clerk saved another
    // one meanwhile): what the save then stores is this clerk's credit.
    const bool creditTouched = zadost && kredit && !before.typed[size_t(kredit->index())] &&
                               before.written[size_t(kredit->index())];

    // On a cluster another clerk on another node sometimes saves the same
    // row just before this save writes it: a certification conflict.
    int interference = 0;
    if (!m_nodeLists.isEmpty() && depth == 0 && !m_interfering && chance(0.3))
        if (Clerk *other = clerkOnAnotherNode(c)) {
            const Ledger::Row row = c.row;
            interference = c.connection->addListener([this, other, row](const QString &sql) {
                if (m_interfering || !sql.startsWith(QLatin1String("update `zadost_kredit`")))
                    return;
                m_interfering = true;
                interfere(*other, row);
            });
        }
    struct EndInterference {
        ZConnection &c;
        int id;
        bool &flag;
        ~EndInterference() {
            if (id)
                c.removeListener(id);
            if (id)
                flag = false;
        }
    } endInterference{*c.connection, interference, m_interfering};

    c.sent.clear();
    QString error;
    bool escaped = false;
    try {
        calc::commitApplication(q, ask);
    } catch (const saving::SaveCancelled &) {
        escaped = true;
    } catch (const Error &e) {
        error = e.message();
    }
    if (backup) {
        backup.reset();
        c.cancelAfterMs = 0;
        if (commitTimeout)
            try {
                c.connection->run(QStringLiteral("set session lock_wait_timeout = 60"));
            } catch (const Error &) {
            }
    }
    if (escaped) {
        ++m_stats.escapes;
        // Nothing written, the values stay, and no lock is kept.
        if (c.connection->transactionHasWrites())
            violation(event(c, QStringLiteral("keeps writes after \"zpět\"")));
        if (!q.modified())
            violation(event(c, QStringLiteral("lost its values at \"zpět\"")));
        return;
    }
    const QStringList sent = c.sent;
    if (holder) {
        ++m_stats.holds;
        if (holder->killed()) {
            ++m_stats.holdKills;
            c.id = 0;
        }
        if (shortWait)
            ++m_stats.timeouts;
        if (c.cancelAfterMs)
            ++m_stats.cancels;
        c.cancelAfterMs = 0;
        holder.reset();
    }
    if (shortWait && !c.fresh) {
        try {
            c.connection->run(QStringLiteral("set session innodb_lock_wait_timeout = 10"));
        } catch (const Error &) {
        }
    }

    // Committed for certain when the save went on after its "commit" to
    // read the row back; in doubt when the "commit" got no answer. A
    // "commit" refused by a cluster's certification is followed by the
    // repeated save's new transaction and read under lock instead.
    const qsizetype commit = sent.lastIndexOf(QStringLiteral("commit"));
    const bool readBack = commit >= 0 && commit + 2 < sent.size() &&
                          sent.at(commit + 1) == QLatin1String("start transaction") &&
                          !sent.at(commit + 2).endsWith(QLatin1String(" for update"));
    const bool committed = error.isEmpty() || readBack;
    const bool inDoubt = !committed && commit >= 0;
    // An input another clerk saved since this one read the row is
    // replaced only by a "přepsat": unasked, this save must not write it.
    if (committed)
        for (const auto &[field, value, read] : writes) {
            if (answers.count(field))
                continue;
            const std::vector<QVariant> now = m_ledger.possible(c.row, field);
            bool seen = now.empty();
            for (const QVariant &v : now)
                seen = seen || Ledger::same(v, read) || Ledger::same(v, value);
            if (!seen)
                violation(
                    event(c, QStringLiteral("saved %1 over another clerk's %2 without a "
                                            "question")
                                 .arg(c.row.text() + u' ' + field, Ledger::show(now.front()))));
        }
    if (inDoubt && creditTouched)
        m_ledger.wrote(c.row, QStringLiteral("kredit"), before.values[size_t(kredit->index())],
                       false, event(c, QStringLiteral("computed credit in doubt")));
    if (committed || inDoubt) {
        if (inDoubt)
            ++m_stats.inDoubt;
        for (const auto &[field, value, read] : writes) {
            const auto a = answers.find(field);
            if (a != answers.end() && !a->second)
                continue;
            m_ledger.wrote(c.row, field, value, committed, event(c, QStringLiteral("saved")));
        }
    }
    if (!error.isEmpty()) {
        ++m_stats.failedSaves;
        failed(c, QStringLiteral("save"), error);
        return;
    }
    ++m_stats.saves;
    if (creditTouched && !q.isEmpty()) {
        const double amount = q.fieldByName(QStringLiteral("zadost")).asFloat();
        const double credit = q.fieldByName(QStringLiteral("kredit")).asFloat();
        if (creditComputed && std::fabs(credit - amount * 1.21) > 0.006)
            violation(event(
                c,
                QStringLiteral("saved a credit %1 beside the amount %2").arg(credit).arg(amount)));
        m_ledger.wrote(c.row, QStringLiteral("kredit"),
                       q.fieldByName(QStringLiteral("kredit")).value(), true,
                       event(c, QStringLiteral("saved the computed credit")));
    }
    c.creditFrom = QVariant();
    // The window asks about the order data only with a date of granting.
    if (!q.isEmpty() && !q.fieldByName(QStringLiteral("priznani")).isNull())
        c.pendingOrder = true;
}

void Simulator::answerOrder(Clerk &c) {
    c.pendingOrder = false;
    if (chance(0.3))
        return; // "neukládat"
    std::unique_ptr<LockHolder> holder;
    if (chance(0.1) && c.id) {
        holder = std::make_unique<LockHolder>(
            m_db,
            QStringLiteral("select * from adresarbor where ico = ") +
                m_admin->doubleQuoted(c.row.ico) + QStringLiteral(" for update"),
            20 + pick(400), chance(0.25) ? c.id : 0,
            m_nodeLists.isEmpty() ? QString() : serverOf(c));
        if (!holder->locked())
            holder.reset();
    }
    c.sent.clear();
    QString error;
    bool matched = false;
    try {
        matched = saving::writeOrderData(*c.q, c.row.ico);
    } catch (const Error &e) {
        error = e.message();
    }
    if (holder) {
        ++m_stats.holds;
        if (holder->killed()) {
            ++m_stats.holdKills;
            c.id = 0;
        }
        holder.reset();
    }
    const std::vector<QVariant> amounts = m_ledger.possible(c.row, QStringLiteral("zadost"));
    if (!error.isEmpty()) {
        if (c.sent.contains(QStringLiteral("commit")))
            m_ledger.ordered(c.row.ico, amounts, false,
                             event(c, QStringLiteral("order data of %1").arg(c.row.year)));
        failed(c, QStringLiteral("order data"), error);
        return;
    }
    if (!matched)
        return;
    ++m_stats.orders;
    m_ledger.ordered(c.row.ico, amounts, true,
                     event(c, QStringLiteral("order data of %1").arg(c.row.year)));
    // The amount is the one stored in the row now, whatever the clerk's
    // window showed when it was asked.
    ZQuery now(m_admin.get());
    now.setSqlText(QStringLiteral("select (select kreditnavi from adresarbor where ico = %1) <=> "
                                  "(select zadost from zadost_kredit where ico = %1 and rok = %2 "
                                  "order by id limit 1)")
                       .arg(m_admin->doubleQuoted(c.row.ico), c.row.year));
    now.open();
    if (now.field(0).asInteger() != 1)
        violation(event(
            c, QStringLiteral("order data of %1 differs from the saved amount").arg(c.row.text())));
}

QStringList Simulator::violations() {
    QStringList found = m_violations;
    if (m_stats.saves == 0)
        found << QStringLiteral("no save went through");
    // Every derived figure from the stored inputs.
    for (const QString &f : inconsistentFigures(*m_admin))
        found << QStringLiteral("figure ") + f;
    // One row per company and year.
    const ResultSet dup = m_admin->run(
        QStringLiteral("select concat(ico, '/', rok, ': ', count(*), ' rows') from zadost_kredit "
                       "group by ico, rok having count(*) > 1"));
    for (const auto &row : dup.rows)
        found << QString::fromLatin1(row.front());
    for (const Application &app : m_apps)
        if (app.expected != opening::Generation::Generated) {
            ZQuery q(m_admin.get());
            opening::selectRow(q, app.row.ico, app.row.year);
            if (!q.isEmpty())
                found << app.row.text() + QStringLiteral(": a row that cannot be generated");
        }
    // Every acknowledged input and order amount.
    found << m_ledger.check(*m_admin);
    // The change history replays to the stored rows: no change without its
    // entry, no entry without its change. Tables that cannot roll back
    // keep a failed save's update without its entry, so only where the
    // application table is transactional.
    const ResultSet engine = m_admin->run(QStringLiteral(
        "select e.transactions from information_schema.tables t join information_schema.engines "
        "e on e.engine = t.engine where t.table_schema = database() and t.table_name = "
        "'zadost_kredit'"));
    if (!engine.rows.empty() && engine.rows.front().front() == "YES")
        for (const QString &d : historyReplayDifferences(*m_admin))
            found << QStringLiteral("history: ") + d;
    // Each application's last change is its newest entry's, whatever the
    // application table's engine: both tables are InnoDB, written in the
    // same transaction.
    for (const QString &d : lastChangeDifferences(*m_admin))
        found << QStringLiteral("last change: ") + d;
    return found;
}

} // namespace varnok::test
