/*
 * Builds the varnok05 command line and starts the program detached, turning a failed start into an
 * Error that names the program.
 */
#include "chooser/launcher.h"

#include "common/error.h"
#include "common/messages.h"

#include <QProcess>

namespace varnok::chooser {

QStringList programArguments(const QString &ico, const QString &year) {
    QStringList args{ico};
    if (!year.isEmpty())
        args.append(year);
    return args;
}

// The path is the directory and name joined with no separator, so programDir must end in one, as
// main's trailing '/' does.
Launcher::Launcher(QString programDir)
    : m_programDir(std::move(programDir)), m_program(m_programDir + QStringLiteral("varnok05")) {}

void Launcher::start(const QString &ico, const QString &year) const {
    if (!QProcess::startDetached(m_program, programArguments(ico, year), m_programDir))
        throw Error(msg::format(msg::Id::ProgramWontStart, {m_program}));
}

} // namespace varnok::chooser
