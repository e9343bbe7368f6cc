#include "records/saving.h"

#include "common/error.h"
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

// A row lock lasts only as long as its transaction.
void ensureTransaction(ZQuery &q) {
    if (!q.connection()->transactionOpen())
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

void releaseLocksQuietly(ZQuery &q) {
    try {
        releaseLocks(q);
    } catch (const Error &) {
        // The connection is gone, and its locks with it.
    }
}

// Reads the row again under a lock and, when another session changed it,
// merges this dataset's input edits into the fresh row.
void mergeUnderLock(ZQuery &q, const ConflictQuestion &ask, const Recompute &recompute) {
    // Answers already given, by field, with the other session's value
    // they were given for: a row read again after a question asks only
    // about what changed once more.
    std::map<QString, std::pair<QByteArray, bool>> answers;
    for (int round = 0;; ++round) {
        ensureTransaction(q);
        if (!q.lockRow())
            return;
        QStringList takeTheirs;
        std::vector<FieldConflict> open;
        for (FieldConflict &c : q.mergeConflicts()) {
            const auto known = answers.find(c.field);
            if (known != answers.end() && known->second.first == c.theirsRaw) {
                if (!known->second.second)
                    takeTheirs << c.field;
            } else {
                open.push_back(std::move(c));
            }
        }
        if (!open.empty()) {
            if (!ask)
                throw WriteConflict(std::move(open));
            if (round >= 5)
                throw Error(QStringLiteral("Jiný uživatel tuto žádost stále znovu ukládá; nic "
                                           "nebylo uloženo, hodnoty zůstávají v okně. Uložení "
                                           "zopakujte."));
            const bool released = releaseLocks(q);
            const WriteConflict question(open);
            const bool keepMine = ask(question);
            for (const FieldConflict &c : open)
                answers[c.field] = {c.theirsRaw, keepMine};
            if (released)
                continue; // read again under a new lock
            if (!keepMine)
                for (const FieldConflict &c : open)
                    takeTheirs << c.field;
        }
        const std::vector<bool> written = q.rebase(takeTheirs);
        if (recompute)
            recompute(q, written);
        return;
    }
}

} // namespace

QString orderDataStatement(ZConnection &c, const ZField &zadost, const QString &ico) {
    if (zadost.isNull())
        throw Error(
            QStringLiteral("Není vyplněna požadovaná částka kreditu, do objednávek nebylo nic "
                           "uloženo."));
    // The amount goes in as the server reads numbers, whatever the
    // decimal separator of the window.
    const QString amount = zadost.kind() == ZField::Kind::Integer
                               ? QString::number(qint64(zadost.value().toLongLong()))
                               : QString::number(zadost.asFloat(), 'g', 15);
    return QStringLiteral("update adresarbor set kreditnavi = ") + amount +
           QStringLiteral(" where ico = ") + c.doubleQuoted(ico);
}

void commitRow(ZQuery &q, const ConflictQuestion &ask, const Recompute &recompute) {
    const ZQuery::Snapshot before = q.snapshot();
    try {
        if (q.state() == DataSetState::Edit && q.hasChanges())
            mergeUnderLock(q, ask, recompute);
        while (q.state() == DataSetState::Edit) {
            try {
                q.post();
            } catch (const WriteConflict &conflict) {
                if (!ask)
                    throw;
                q.resolveConflict(ask(conflict));
            }
        }
    } catch (...) {
        releaseLocksQuietly(q);
        q.restore(before);
        throw;
    }
    const QStringList rowSelect = q.sql();

    try {
        run(q, QStringLiteral("commit"));
    } catch (...) {
        q.restore(before);
        throw;
    }
    // Committed: what was written is from now on the row as read, also
    // when the connection is lost before the row is read back.
    run(q, QStringLiteral("start transaction"));

    q.sql().clear();
    q.sql() << rowSelect;
    q.open();
}

bool writeOrderData(ZQuery &q, const QString &ico) {
    ZConnection &c = *q.connection();
    bool matched = false;
    try {
        ensureTransaction(q);
        ZQuery saved(&c);
        saved.sql() << q.lockingSelect(QStringLiteral("`zadost`"));
        saved.open();
        if (saved.isEmpty())
            throw Error(QStringLiteral("Věta žádosti byla mezitím v databázi smazána (jiným "
                                       "uživatelem nebo programem); do objednávek nebylo nic "
                                       "uloženo."));
        const QString statement =
            orderDataStatement(c, saved.fieldByName(QStringLiteral("zadost")), ico);
        ZQuery second(&c);
        second.sql() << statement;
        second.execSQL();
        matched = c.affectedRows() > 0;
        second.sql().clear();
        second.sql() << QStringLiteral("commit");
        second.execSQL();
    } catch (...) {
        releaseLocksQuietly(q);
        throw;
    }
    return matched;
}

} // namespace varnok::saving
