#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace varnok::check {

// One requirement of the installation: met or not, and in words what was
// found and, when not met, what the administrator does about it.
struct Line {
    bool ok = false;
    QString text;
    bool advice = false;   // a recommendation: shown, but the check still passes
    QString print() const; // "✓ text", "✗ text" or "! text"
};

struct Report {
    std::vector<Line> lines;
    void pass(const QString &text) { lines.push_back({true, text}); }
    void fail(const QString &text) { lines.push_back({false, text}); }
    void advise(const QString &text) { lines.push_back({true, text, true}); }
    bool allOk() const;
};

// Checks what the program needs, as the program would meet it when run
// by this user from programDir (with its trailing separator): the
// configuration file in the directory above, the server, the connection
// and its character set, sql_mode, the tables with their engines and
// columns, the company register, the account's rights, the indexes, the
// binary log, the caption file and the template it reads, and the files
// the program writes beside itself. programName names the
// window-state file (programName + ".INI"). Changes no row.
Report runChecks(const QString &programDir, const QString &programName);

// The columns of a table that the program names, in the order of its
// definition.
QStringList requiredColumns(const QString &table);

} // namespace varnok::check
