/*
 * Runs the administrator's SQL scripts through the mariadb command-line client as root over the
 * test server's socket, and picks single statements out of those scripts. createAccount and
 * dropAccount both go through rootClient, which feeds its input on standard input and returns the
 * exit code with the merged output.
 */
#include "tests/support/adminsql.h"

#include <QFile>
#include <QProcess>

namespace varnok::test {

bool rootClientAvailable() {
    return !qEnvironmentVariableIsEmpty("VARNOK05_TEST_SOCKET");
}

ClientRun rootClient(const QString &database, const QStringList &args, const QByteArray &input) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList all{QStringLiteral("--no-defaults"),
                    QStringLiteral("--protocol=socket"),
                    QStringLiteral("--socket=") + qEnvironmentVariable("VARNOK05_TEST_SOCKET"),
                    QStringLiteral("--user=root"),
                    QStringLiteral("--default-character-set=utf8mb4"),
                    QStringLiteral("--batch")};
    // The caller's arguments come after the fixed ones, and a database name comes last, as the
    // client's positional argument.
    all += args;
    if (!database.isEmpty())
        all << database;
    p.start(QStringLiteral("mariadb"), all);
    p.write(input);
    p.closeWriteChannel();
    // Waits at most two minutes; a process that did not exit normally gives status -1.
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAll())};
}

QString adminSql(const QString &file) {
    return QStringLiteral(VARNOK_SOURCE_DIR "/db/admin/") + file;
}

QString adminStatement(const QString &file, const QString &beginning) {
    QFile script(adminSql(file));
    if (!script.open(QIODevice::ReadOnly))
        return QString();
    // Statements end with ';' at a line's end; those of one line suffice.
    for (const QString &line : QString::fromUtf8(script.readAll()).split(u'\n')) {
        const QString statement = line.trimmed();
        if (statement.startsWith(beginning) && statement.endsWith(u';'))
            return statement.chopped(1);
    }
    return QString();
}

ClientRun createAccount(const QString &database, const QString &user, const QString &host,
                        const QString &password) {
    QFile script(adminSql(QStringLiteral("account.sql")));
    script.open(QIODevice::ReadOnly);
    // The account values reach the script as session variables, set by --init-command before the
    // client reads standard input.
    const QString init =
        QStringLiteral("SET @ucet = '%1', @sit = '%2', @heslo = '%3'").arg(user, host, password);
    return rootClient(database, {QStringLiteral("--init-command=") + init}, script.readAll());
}

void dropAccount(const QString &user, const QString &host) {
    rootClient(QString(), {},
               QStringLiteral("drop user if exists '%1'@'%2';").arg(user, host).toUtf8());
}

} // namespace varnok::test
