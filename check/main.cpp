// varnok05-kontrola: the administrator's check of an installation. Reads
// the configuration the program reads (varnok05.ini above its directory),
// prints one line per requirement, ✓ or ✗ with what to do (! for a
// recommendation), and exits with 0 only when every requirement is met.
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
    bool advice = false;
    for (const varnok::check::Line &l : report.lines)
        advice = advice || l.advice;
    out << (!report.allOk() ? QStringLiteral("Instalace není úplná: opravte řádky s ✗.")
            : advice        ? QStringLiteral("Vše v pořádku; řádky s ! jsou doporučení.")
                            : QStringLiteral("Vše v pořádku."))
        << '\n';
    return report.allOk() ? 0 : 1;
}
