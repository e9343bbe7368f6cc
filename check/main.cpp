// varnok05-kontrola: the administrator's check of an installation. Reads
// the configuration the program reads (varnok05.ini above its directory),
// prints one line per requirement, ✓ or ✗ with what to do, and exits with
// 0 only when every requirement is met.
#include "check/checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString programDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + u'/';
    const varnok::check::Report report =
        varnok::check::runChecks(programDir, QStringLiteral("varnok05"));
    QTextStream out(stdout);
    for (const auto &line : report.lines)
        out << line.print() << '\n';
    out << (report.allOk() ? QStringLiteral("Vše v pořádku.")
                           : QStringLiteral("Instalace není úplná: opravte řádky s ✗."))
        << '\n';
    return report.allOk() ? 0 : 1;
}
