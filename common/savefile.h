#pragma once

#include <QString>

class QWidget;

namespace varnok {

// The folder where a clerk's own files go: the user's documents folder,
// else the home directory. Never the program's directory, which a clerk
// cannot write.
QString clerkDocumentsFolder();

// Asks for the file to write. The dialog starts in the clerk's documents
// folder with the proposed name (a bare name) or at the proposed path
// (with a directory, as after an earlier export), appends the default
// suffix to a name without one, and asks before replacing an existing
// file. Returns the chosen path, empty when the clerk cancelled. Without
// a parent the dialog belongs to the active modal window.
QString askFileToWrite(QWidget *parent, const QString &title, const QString &filter,
                       const QString &proposed, const QString &defaultSuffix);

// Where the open dialog for a clerk's files starts.
QString askFileToRead(QWidget *parent, const QString &title, const QString &filter);

// The usual name of one application's file: ICO_rok, with any character
// a file name should not carry replaced by '_'.
QString applicationFileName(const QString &ico, const QString &year);

} // namespace varnok
