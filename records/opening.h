#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <vector>

namespace varnok {

class ZConnection;
class ZQuery;
class SqlError;

// The statements that find, generate and open the application of one
// company and year. Company number and year are spliced between double
// quotes, escaped for the server so that neither can change a statement.
namespace opening {

QString rowSelect(ZConnection &c, const QString &ico, const QString &year);

// The twelve statements that generate a year's application from the
// address book, the dealer names, the previous year's sales and the
// prices and yields of the year's first application. Each statement is a
// list of lines.
std::vector<QStringList> generation(ZConnection &c, const QString &ico, const QString &year);

// The year before `year` ("'%s' is not a valid integer value" when the
// year is not a whole number).
QString previousYear(const QString &year);

// Close the dataset, replace its text by the row select, open it.
void selectRow(ZQuery &q, const QString &ico, const QString &year);

// Ends a transaction left open by the last opening when the session keeps
// REPEATABLE READ, or is on a cluster node (whose causality wait skips
// reads inside a transaction), so that the next selects see what others
// committed. Sends "rollback" only then, and only for a transaction
// without writes (every save commits).
void endStaleSnapshot(ZQuery &q);

// What a generation ended with.
enum class Generation {
    Generated,        // the row is there, complete and committed
    Existing,         // another clerk's row was there first; nothing written
    NotInAddressBook, // the company has no entry in adresar; nothing written
    ListedTwice,      // the company has two entries in adresar; nothing written
};

// Generates the year's application with the twelve statements of
// generation(), so that two clerks never make two rows and a failure never
// leaves half a row:
// - a server lock per database, company and year (GET_LOCK) is held from a
//   fresh look for the row to the end, so a second clerk waits and then
//   finds the first one's row, with or without a unique key on the table;
// - the statements run in one transaction, committed after the last one;
//   on any error it is rolled back and the error says that nothing was
//   generated. Tables that cannot roll back (MyISAM) get the new rows
//   deleted instead, by their ids, and the message asks for InnoDB. A
//   server that refuses temporary tables in a transaction (MySQL with
//   enforce_gtid_consistency) runs them without one (generationPlan).
//   When the connection
//   was lost on the way, the row is looked for again and the message says
//   whether one stayed.
// Throws SqlError when the lock is not free in time or a statement fails.
//
// `complete`, when given, gets the new row (selected, inside the
// transaction, before the commit) to bring its derived figures in line
// with what the statements copied into it, and posts it.
using CompleteRow = std::function<void(ZQuery &)>;
Generation generate(ZQuery &q, const QString &ico, const QString &year,
                    const CompleteRow &complete = {});

// One step of a generation after its lock and fresh look: a statement
// (the row's insert marked), or the completion of the new row.
struct GenerationStep {
    QStringList statement;
    bool insertsRow = false;
    bool completeRow = false;
};

// The order of a generation's steps: the twelve statements in one
// transaction, the completion before the commit. A server that refuses
// temporary tables inside a transaction gets them without one, as each
// statement commits by itself; a failure then deletes the inserted row.
std::vector<GenerationStep> generationPlan(const std::vector<QStringList> &statements,
                                           bool inTransaction, bool completeRow);

// The server refused a row because the unique key on company and year
// already has one.
bool isDuplicateRow(const SqlError &e);

// Close the dataset, replace its text by the statement, execute it.
void runStatement(ZQuery &q, const QStringList &lines);
void runStatement(ZQuery &q, const QString &line);

} // namespace opening
} // namespace varnok
