#pragma once

#include "common/error.h"

#include <QString>
#include <functional>
#include <vector>

namespace varnok {

class ZConnection;
class ZField;
class ZQuery;
class WriteConflict;

namespace saving {

// "update adresarbor set kreditnavi = <amount> where ico = "<ico>"": the
// requested amount as a bare number with a decimal point, the company
// number escaped. An empty amount is refused with a message instead of
// sending a statement the server would reject.
QString orderDataStatement(ZConnection &c, const ZField &zadost, const QString &ico);

// Put to the user when another session saved other values into input
// fields this row also changed (WriteConflict::fields()): KeepMine writes
// this row's values over them ("přepsat"), TakeTheirs takes the other
// session's ("převzít"), Cancel stops the save ("zpět"): nothing is
// written, this row's values stay, SaveCancelled is thrown. Without a
// question such a save throws the WriteConflict.
enum class ConflictAnswer { KeepMine, TakeTheirs, Cancel };
using ConflictQuestion = std::function<ConflictAnswer(const WriteConflict &)>;

// The user stopped a save at the conflict question: nothing was written.
class SaveCancelled : public Error {
public:
    SaveCancelled();
};

// Recomputes the derived figures of a merged row; `written` tells which
// fields the dataset had written before the merge (calc::recomputeMerged).
using Recompute = std::function<void(ZQuery &q, const std::vector<bool> &written)>;

// The save's steps up to the reopened row: post, "commit", "start
// transaction", read the row back.
//
// Before the post the row is read again under a row lock (in a
// transaction, begun first when none is open). When nobody changed it
// since this dataset read it, the post is today's. Otherwise this
// dataset's input edits are laid over the fresh row, `recompute` brings
// the derived figures in line with the merged inputs, and the merged row
// is posted. Only inputs that both changed to different values are put
// to `ask`; the lock is released while the question is on screen (when
// the transaction holds no writes of its own) and the row read again
// after it. A table without row locks (MyISAM) lets another save land
// between that read and the post: the post then finds the row changed,
// and the read, the merge and the recomputation are repeated.
//
// On any failure, the commit's included, the transaction is ended (the
// server may have ended it already) and the row is put back as it was,
// so the user's values stay on screen, still marked as changed, and no
// lock is kept.
//
// On a cluster, a certification conflict (another node committed the row
// first; 1213 on any statement or at the commit) repeats the save once at
// once: a new transaction, the fresh read under lock, the merge and the
// recomputation, as when another clerk saved first. A second conflict is
// reported like any failure.
void commitRow(ZQuery &q, const ConflictQuestion &ask = {}, const Recompute &recompute = {});

// Writes the saved row's requested amount into the order data
// (orderDataStatement) and commits. The amount is read under a row lock in
// the same transaction as the update, so a save by another session in
// between cannot leave an older amount there. Returns false when the
// company has no order-data record. A certification conflict on a
// cluster is repeated once, as in commitRow().
bool writeOrderData(ZQuery &q, const QString &ico);

} // namespace saving
} // namespace varnok
