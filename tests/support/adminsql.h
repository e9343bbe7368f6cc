#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace varnok::test {

// The administrator's scripts as an administrator runs them: the mariadb
// client, as the server's root through the socket of the test server
// (VARNOK05_TEST_SOCKET); the test account may not grant rights.
struct ClientRun {
    int status = -1;
    QString output; // standard output and error
};
bool rootClientAvailable();
ClientRun rootClient(const QString &database, const QStringList &args, const QByteArray &input);

// The program's account from db/admin/account.sql, for the network part
// host, with a password typed in a UTF-8 terminal.
ClientRun createAccount(const QString &database, const QString &user, const QString &host,
                        const QString &password);
void dropAccount(const QString &user, const QString &host);

QString adminSql(const QString &file); // path of db/admin/<file>

// The statement of db/admin/<file> that begins with `beginning`, without
// its ';' ("" when there is none): for running one step of a script on
// the program's own connection, e.g. the filling of the last changes from
// the history of upgrade.sql.
QString adminStatement(const QString &file, const QString &beginning);

} // namespace varnok::test
