#pragma once

#include <QString>
#include <QStringList>

namespace varnok {
class ZConnection;
}

namespace varnok::test {

// The stored application rows whose derived figures differ from a
// recomputation (calc::recomputeAll) from their stored inputs, one entry
// per figure: "ico/rok column: stored X, computed Y". NULL and 0 count as
// the same figure. `where` selects the rows of zadost_kredit ("1" for
// all). Reads on its own query of `c` and writes nothing.
QStringList inconsistentFigures(ZConnection &c, const QString &where = QStringLiteral("1"));

} // namespace varnok::test
