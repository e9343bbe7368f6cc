#pragma once

#include <QString>
#include <QStringList>

namespace varnok {
class ZConnection;
}

namespace varnok::test {

// Replays the change history of every application from its generation (or
// from NULL where none was recorded) and compares the result with the
// stored row, column by column, as the server sends both as text. Each
// entry's old value must be what the entries before it left, and the last
// value of each column the row's. Returns the differences found, one line
// each; `c` reads the rows and the history.
QStringList historyReplayDifferences(ZConnection &c);

// Compares each application's last change (zadost_kredit_posledni_zmena)
// with its newest history entry: the same time, account and machine, and
// no last change without an entry. Returns the differences, one line each.
QStringList lastChangeDifferences(ZConnection &c);

} // namespace varnok::test
