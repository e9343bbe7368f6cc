#include "records/saving.h"

#include "common/error.h"
#include "common/messages.h"
#include "records/history.h"
#include "records/query.h"

#include <map>

namespace varnok::saving {

namespace {

// Transaction statements go through a second query on the same
// connection, so that the row stays visible in the dataset.
void run(ZQuery &q, const QString &statement) {
    ZQuery tx(q.connection());
    tx.sql() << statement;
    tx.execSQL();
}

// A row lock lasts only as long as its transaction. On a cluster a read
// inside a running transaction skips the node's wait for what the cluster
// has acknowledged; one without writes of its own (the opening's) is
// begun anew, so that the read under lock sees another node's commit.
void ensureTransaction(ZQuery &q) {
    const ZConnection &c = *q.connection();
    if (c.onCluster() && c.transactionOpen() && !c.transactionHasWrites())
        run(q, QStringLiteral("rollback"));
    if (!c.transactionOpen())
        run(q, QStringLiteral("start transaction"));
}

// Ends a transaction that holds row locks but no writes of its own.
bool releaseLocks(ZQuery &q) {
    const ZConnection &c = *q.connection();
    if (!c.connected() || !c.transactionOpen() || c.transactionHasWrites())
        return false;
    run(q, QStringLiteral("rollback"));
    return true;
}

// After a failure: whatever the transaction holds goes. Every write of a
// save or of the order data is committed at once, so an open transaction
// with writes holds only the failed step's own.
void abandonTransaction(ZQuery &q) {
    try {
        if (q.connection()->connected() && q.connection()->transactionOpen())
            run(q, QStringLiteral("rollback"));
    } catch (const Error &) {
        // The connection is gone, and the transaction with it.
    }
}

// Answers already given, by field, with the other session's value they
// were given for: a row read again asks only about what changed once more.
using Answers = std::map<QString, std::pair<QByteArray, ConflictAnswer>>;

constexpr int kMaxRounds = 5;

Error keepsSaving() {
    return Error(msg::text(msg::Id::KeepsSaving));
}

// Reads the row again under a lock and, when another session changed it,
// merges this dataset's input edits into the fresh row.
void mergeUnderLock(ZQuery &q, const ConflictQuestion &ask, const Recompute &recompute,
                    Answers &answers) {
    for (int round = 0;; ++round) {
        ensureTransaction(q);
        if (!q.lockRow())
            return;
        QStringList takeTheirs;
        std::vector<FieldConflict> open;
        for (FieldConflict &c : q.mergeConflicts()) {
            const auto known = answers.find(c.field);
            if (known != answers.end() && known->second.first == c.theirsRaw) {
                if (known->second.second == ConflictAnswer::TakeTheirs)
                    takeTheirs << c.field;
            } else {
                open.push_back(std::move(c));
            }
        }
        if (!open.empty()) {
            if (!ask)
                throw WriteConflict(std::move(open));
            if (round >= kMaxRounds)
                throw keepsSaving();
            const bool released = releaseLocks(q);
            const WriteConflict question(open);
            const ConflictAnswer answer = ask(question);
            if (answer == ConflictAnswer::Cancel)
                throw SaveCancelled();
            for (const FieldConflict &c : open)
                answers[c.field] = {c.theirsRaw, answer};
            if (released)
                continue; // read again under a new lock
            if (answer == ConflictAnswer::TakeTheirs)
                for (const FieldConflict &c : open)
                    takeTheirs << c.field;
        }
        const std::vector<bool> written = q.rebase(takeTheirs);
        if (recompute)
            recompute(q, written);
        return;
    }
}

// The amount goes in as the server reads numbers, whatever the decimal
// separator of the window.
QString orderDataAmount(const ZField &zadost) {
    return zadost.kind() == ZField::Kind::Integer
               ? QString::number(qint64(zadost.value().toLongLong()))
               : QString::number(zadost.asFloat(), 'g', 15);
}

} // namespace

QString orderDataStatement(ZConnection &c, const ZField &zadost, const QString &ico) {
    if (zadost.isNull())
        throw Error(msg::text(msg::Id::NoRequestedAmount));
    return QStringLiteral("update adresarbor set kreditnavi = ") + orderDataAmount(zadost) +
           QStringLiteral(" where ico = ") + c.doubleQuoted(ico);
}

SaveCancelled::SaveCancelled() : Error(msg::text(msg::Id::SaveCancelled)) {}

void commitRow(ZQuery &q, const ConflictQuestion &ask, const Recompute &recompute) {
    const ZQuery::Snapshot before = q.snapshot();
    Answers answers;
    for (int attempt = 0;; ++attempt) {
        try {
            if (q.state() == DataSetState::Edit && q.hasChanges())
                mergeUnderLock(q, ask, recompute, answers);
            for (int round = 0; q.state() == DataSetState::Edit; ++round) {
                try {
                    q.post();
                } catch (const WriteConflict &) {
                    // Another save landed after the read under lock, which a
                    // table without row locks allows: read, merge and
                    // recompute again, so that no computed figure is ever
                    // asked about and the totals add up.
                    if (round >= kMaxRounds)
                        throw keepsSaving();
                    mergeUnderLock(q, ask, recompute, answers);
                }
            }
            history::recordSave(q);
            run(q, QStringLiteral("commit"));
            break;
        } catch (const SqlError &e) {
            abandonTransaction(q);
            q.restore(before);
            if (attempt > 0 || !isCertificationConflict(*q.connection(), e))
                throw;
            // Another node's commit won: the whole save once more, its
            // fresh read under lock now seeing that commit.
        } catch (...) {
            abandonTransaction(q);
            q.restore(before);
            throw;
        }
    }
    const QStringList rowSelect = q.sql();
    // Committed: what was written is from now on the row as read, also
    // when the connection is lost before the row is read back.
    run(q, QStringLiteral("start transaction"));

    q.sql().clear();
    q.sql() << rowSelect;
    q.open();
}

namespace {
bool writeOrderDataOnce(ZQuery &q, const QString &ico);
} // namespace

bool writeOrderData(ZQuery &q, const QString &ico) {
    try {
        return writeOrderDataOnce(q, ico);
    } catch (const SqlError &e) {
        if (!isCertificationConflict(*q.connection(), e))
            throw;
    }
    return writeOrderDataOnce(q, ico);
}

namespace {

bool writeOrderDataOnce(ZQuery &q, const QString &ico) {
    ZConnection &c = *q.connection();
    bool matched = false;
    try {
        ensureTransaction(q);
        ZQuery saved(&c);
        saved.sql() << q.lockingSelect(QStringLiteral("`zadost`"));
        saved.open();
        if (saved.isEmpty())
            throw Error(msg::text(msg::Id::OrderDataRowDeleted));
        const ZField &zadost = saved.fieldByName(QStringLiteral("zadost"));
        const QString statement = orderDataStatement(c, zadost, ico);
        // The entry reads the old amount under the lock the update takes.
        history::recordOrderData(q, ico, orderDataAmount(zadost));
        ZQuery second(&c);
        second.sql() << statement;
        second.execSQL();
        matched = c.affectedRows() > 0;
        // kreditnavi may be narrower than the amount: never report as
        // stored what the server clipped.
        c.refuseClippedData();
        second.sql().clear();
        second.sql() << QStringLiteral("commit");
        second.execSQL();
    } catch (...) {
        abandonTransaction(q);
        throw;
    }
    return matched;
}

} // namespace

} // namespace varnok::saving
