#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

namespace varnok {

class ZConnection;
class ZQuery;

// The change history of the applications (table zadost_kredit_historie):
// one entry per column whose stored value a change of the program alters,
// written in the change's own transaction, before its commit, so that a
// change rolled back leaves none. A database without the table keeps no
// history: nothing is written there and no statement is added.
namespace history {

extern const QString kTable;
// The last change of each application (table zadost_kredit_posledni_zmena):
// the time, account and machine of its newest entries, one row per
// application, written by the same changes right after their entries, so
// that the company chooser reads them in one join.
extern const QString kLastChangeTable;

// Whether the connection's database keeps a history, and beside it the
// last changes (a database upgraded before that table came keeps the
// history alone). Asked of the server once per connection and database;
// probe() asks at once (right after connecting, so that no save has to ask
// in the middle of its statements). A table the account has no right to
// counts as missing: the server does not show it.
bool kept(ZConnection &c);
bool lastChangeKept(ZConnection &c);
void probe(ZConnection &c);

// What the administrator runs to start a history in a database without
// one (the history window and the administrator's check say it alike).
QString noHistoryAdvice();

// Who makes the changes: the operating system's account and the machine's
// name, from the system itself.
QString account();
QString machine();

// Kinds of change as stored in the column druh.
enum class Kind { Save, Merge, Generation, OrderData };
QString kindName(Kind kind);

// Each of the three writes its entries in one statement and then, where
// that statement added any and the database keeps the last changes, sets
// the application's last change to them in one more.

// A save: the columns q posted since its row was read (ZQuery::takePosted),
// the old value as the server held it under the save's row lock, the new
// one as the server stored it. A save that merged another clerk's save
// records its entries as such. Nothing posted: nothing sent.
void recordSave(ZQuery &q);

// A generation: every filled column of the new row, old NULL. q holds the
// new row, selected inside the generation's transaction; the values are
// taken from the row on the server, after its completion.
void recordGeneration(ZQuery &q);

// The order data: kreditnavi of the company's record in adresarbor about to
// receive `amount` (the text the update sends). Sent just before that
// update, reading the old value under a row lock; `q` holds the saved
// application. Nothing when the value stays the same.
void recordOrderData(ZQuery &q, const QString &ico, const QString &amount);

// One entry as read back.
struct Entry {
    qulonglong id = 0;
    QDateTime when; // local time
    QString account, machine, kind, column;
    QString before, after; // as stored; null for NULL
    bool beforeNull = true, afterNull = true;
    bool computed = false;
};

// The entries of one application, newest first; `column` empty: all
// columns. Throws SqlError.
std::vector<Entry> entries(ZConnection &c, qlonglong applicationId,
                           const QString &column = QString());

// The query the history window runs, for the benchmark's explain.
QString entriesQuery(ZConnection &c, qlonglong applicationId, const QString &column = QString());

} // namespace history
} // namespace varnok
