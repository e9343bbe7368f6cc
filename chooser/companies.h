#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace varnok {
class ZConnection;
}

namespace varnok::chooser {

// One company of the address book with the years it has an application.
struct Company {
    QString ico;
    QString name;      // nazevpodni
    QString posta;     // the post office, "Pošta" in the windows
    QStringList years; // newest first
    // The last change of each year's application from the change history
    // ("d.M.yyyy H:mm account"), parallel to years; "" where none is
    // recorded. lastChange: the newest of them.
    QStringList changes;
    QString lastChange;
    // IČO and name as the filter compares them (searchKey), folded once
    // when the list is read, so that a keystroke only searches.
    QString icoKey;
    QString nameKey;
};

// Connects the way varnok05 does: the first statement sets the character
// set, so all text travels in Windows-1250. Throws SqlError.
void openSession(ZConnection &connection);

// Reads the companies of adresar, ordered by name, and the years of their
// applications in zadost_kredit, newest first, with each application's
// last change where the database keeps a history. Only selects: the chooser never writes.
// Throws SqlError.
std::vector<Company> loadCompanies(ZConnection &connection);

} // namespace varnok::chooser
