#pragma once

#include <QString>
#include <functional>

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

// Asked when another session saved fields this row also changed: true
// writes this row's values over them, false takes the other session's.
using ConflictQuestion = std::function<bool(const WriteConflict &)>;

// Posts the open row, commits it, begins the next transaction and reads
// the row back: the save's steps up to the reopened row. A write conflict
// is put to `overwrite` before anything is committed. When the commit
// fails the row is put back as it was before the post, so the user's
// values stay on screen, still marked as changed.
void commitRow(ZQuery &q, const ConflictQuestion &overwrite = {});

} // namespace saving
} // namespace varnok
