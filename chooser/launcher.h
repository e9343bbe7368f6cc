#pragma once

#include <QString>
#include <QStringList>

namespace varnok::chooser {

// The command line of varnok05 for a company: its number, and the year
// when one was picked.
QStringList programArguments(const QString &ico, const QString &year);

// Starts varnok05 from the program directory, detached, so that it outlives
// the chooser and the chooser stays free for the next company. The working
// directory is the program directory: varnok05 reads its caption file
// texty.txt from the current directory.
class Launcher {
public:
    explicit Launcher(QString programDir);

    const QString &programDir() const { return m_programDir; }
    // The program started; varnok05 beside the chooser unless replaced.
    const QString &program() const { return m_program; }
    void setProgram(const QString &path) { m_program = path; }

    // Throws varnok::Error when the program cannot be started.
    void start(const QString &ico, const QString &year) const;

private:
    QString m_programDir;
    QString m_program;
};

} // namespace varnok::chooser
