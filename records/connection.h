#pragma once

#include "common/error.h"
#include "records/hostlist.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace varnok {

class ClientLibrary;

// One column of a result as the server describes it.
struct ColumnInfo {
    enum class Kind { Integer, Float, Text, Date, DateTime, Time, Blob };
    QString name;
    QString table; // the base table, empty for computed columns
    Kind kind = Kind::Text;
    // Characters a text column holds, 0 when the server gives no limit.
    int length = 0;
    // Decimals a DECIMAL column keeps; -1 for columns that keep any
    // number of them (FLOAT, DOUBLE) or none at all.
    int scale = -1;
    // Digits a DECIMAL column holds in all, scale included; 0 when the
    // server gives no limit or the column is no DECIMAL.
    int precision = 0;
    // The whole numbers an integer column holds (TINYINT to BIGINT, signed
    // or unsigned, YEAR, BIT), as the server defines the column.
    qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 maximum = std::numeric_limits<qint64>::max();
    bool notNull = false;
    bool primaryKey = false;
    bool autoIncrement = false;
    bool isUnsigned = false;
    // FLOAT or DOUBLE: a number without a scale, kept as a binary fraction.
    bool approximate() const { return kind == Kind::Float && scale < 0; }
};

// The server stored a value other than the one sent (a non-strict server
// clips a number out of the column's range, cuts a text): the write is
// refused, and the column named.
class ClippedData : public SqlError {
public:
    ClippedData(QString column, QString serverText, int code);
    const QString &column() const { return m_column; }
    const QString &serverText() const { return m_serverText; }
    // The message with the column named as the user knows it.
    QString messageFor(const QString &title) const;

private:
    QString m_column, m_serverText;
};

// The raw outcome of a select: column descriptions and the rows as
// Windows-1250 bytes (a null QByteArray stands for NULL).
struct ResultSet {
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<QByteArray>> rows;
};

// The one connection to the MySQL/MariaDB server (ZConnection1). It is
// opened by the first statement executed, stays in auto-commit mode and
// exchanges all text in Windows-1250.
class ZConnection : public QObject {
    Q_OBJECT
public:
    // Built-in settings; the configuration file may replace them.
    static constexpr const char *kDefaultHost = "sql.varnok.cz";
    static constexpr const char *kDefaultUser = "varnok";
    static constexpr const char *kDefaultPassword = "kredit05";
    static constexpr const char *kDefaultDatabase = "varnok_ram";

    explicit ZConnection(QObject *parent = nullptr);
    ~ZConnection() override;

    QString Protocol = QStringLiteral("mysql-5");
    // One server, or the nodes of a cluster separated by commas, each
    // optionally "host:port" (serverAddresses()): tried in this order at
    // every connect and reconnect, and the first that answers (and, on a
    // cluster, is ready for statements) is used.
    QString HostName = QString::fromLatin1(kDefaultHost);
    int Port = 0; // 0: the MySQL default port 3306
    QString Database = QString::fromLatin1(kDefaultDatabase);
    QString User = QString::fromLatin1(kDefaultUser);
    QString Password = QString::fromLatin1(kDefaultPassword);
    // Seconds that connecting may take, and that a server may stay silent
    // on the network (TCP keepalive) before it counts as dead. A statement
    // itself may wait as long as the server lets it: a lock wait ends with
    // the server's own lock wait timeout, never with a dropped connection.
    int TimeoutSeconds = 15;
    // Why the settings could not be read, when they could not: connecting
    // then fails with this text rather than trying the built-in server.
    QString SettingsError;
    // The configuration file the settings came from, named in the messages
    // that tell the clerk what to check ("" for the built-in settings).
    QString SettingsFile;
    // Seconds a transaction that has written rows may stay idle before the
    // server ends it (where the server has such a limit): a clerk whose
    // network dropped in the middle of a save must not keep the row locked
    // until the server's wait_timeout. The program itself never leaves a
    // write transaction idle. 0: the server's own setting.
    int IdleWriteTimeoutSeconds = 120;
    // Off for the administrator's check, which looks at the session's
    // sql_mode and binary log itself instead of refusing or adapting.
    bool AdaptSession = true;
    // The server variable the session set-up reads for the binary log's
    // format. A server older than MySQL 5.1 has none and logs statements:
    // its session keeps REPEATABLE READ. Tests name a variable the server
    // lacks to meet that server's answer.
    QString BinlogFormatVariable = QStringLiteral("@@session.binlog_format");

    bool connected() const;
    void connect(); // throws SqlError
    // The server of the list this connection is on (valid while connected).
    const ServerAddress &server() const { return m_server; }

    // The server is a node of a Galera cluster (wsrep_on), known once the
    // session is set up. Its session then waits, before every read, for
    // the commits the cluster has acknowledged (wsrep_sync_wait), and a
    // certification conflict (1213) of a save is repeated once.
    bool onCluster() const { return m_cluster; }
    // Certification conflicts this connection has met (on a cluster).
    int certificationConflicts() const { return m_certificationConflicts; }
    void disconnect(); // never throws

    // Runs one statement. A select's rows are returned; any other
    // statement returns an empty result. Throws SqlError.
    //
    // A lost connection is opened again at once (the same settings, "set
    // names cp1250" and the session settings); the statement that failed
    // is not repeated, since its transaction is gone, and the error says
    // so. When that reconnect fails, the next statement tries again.
    ResultSet run(const QString &sql);

    // Escapes text for a string literal between single quotes (quotes,
    // backslashes, control characters). Opens the connection when needed.
    QString escape(const QString &text);
    // The text as a string literal between double quotes, safe whatever
    // the server's sql_mode (NO_BACKSLASH_ESCAPES included).
    QString doubleQuoted(const QString &text);

    // True when every select sees what other sessions have committed
    // (READ COMMITTED). A server that writes its binary log as STATEMENT
    // refuses writes under that level; the session then keeps REPEATABLE
    // READ, and an opening must end a running transaction itself to see
    // fresh rows (see transactionOpen()).
    bool readsCommitted() const { return m_readsCommitted; }
    // A "start transaction" of this connection has not been ended yet.
    // After a failed statement this follows the server: a failed "commit"
    // or "rollback", a deadlock or a cancelled statement that ended the
    // transaction there ends it here too.
    bool transactionOpen() const { return m_transactionOpen; }
    // The open transaction has written rows (an update, insert or delete
    // that matched rows since "start transaction"), so ending it with
    // "rollback" would undo them.
    bool transactionHasWrites() const { return m_transactionOpen && m_transactionWrites; }

    // Called with true when a statement keeps the server busy for longer
    // than a moment (the window shows the wait cursor), and with false
    // when it has finished.
    void setBusyHandler(std::function<void(bool)> handler) { m_busy = std::move(handler); }

    // Waits for the answer to a statement that has kept the server busy
    // for `waitedMs` already, so that a window can go on painting meanwhile
    // (a lock held by another user may last minutes). It gets the
    // connection's socket and returns true once the socket is readable, or
    // false when the user wants the statement ended: it is then ended on
    // the server (KILL QUERY on a second, short connection with the same
    // settings) and fails with a message that says so. It must not throw
    // and must not run statements on this connection, which refuses them
    // meanwhile. Without a handler, or with a client library that does not
    // hand out its socket, a statement simply blocks: the right thing for
    // users without a window.
    using WaitHandler = std::function<bool(int socket, int waitedMs)>;
    void setWaitHandler(WaitHandler handler) { m_wait = std::move(handler); }

    // The user ended the last statement's wait ("Zrušit"), whatever the
    // statement answered afterwards (a GET_LOCK answers NULL).
    bool lastStatementCancelled() const { return m_userEnded; }

    // The server's MySQL setting enforce_gtid_consistency is on: it then
    // refuses temporary tables inside a transaction. Known after the
    // session was set up; false on MariaDB, which has no such setting.
    bool refusesTemporaryTablesInTransactions() const { return m_gtidConsistency; }

    // The id the server gave the last inserted row.
    qulonglong lastInsertId() const;
    // Rows the last statement matched.
    qulonglong affectedRows() const;
    // Warnings the server gave for the last statement.
    unsigned int warningCount() const;
    // Right after a write: throws ClippedData when the server warned that
    // it stored a value other than the one sent. The write stays in the
    // open transaction for the caller to roll back.
    void refuseClippedData();

    // Every statement about to be sent, verbatim and in order. The log to
    // stderr is on when the environment variable VARNOK05_SQL_LOG is set.
    using Listener = std::function<void(const QString &)>;
    int addListener(Listener listener);
    void removeListener(int id);

    // Client library file names tried in this order.
    static QStringList libraryNames();

private:
    void notify(const QString &sql);
    [[noreturn]] void raise(const QString &sql);
    bool execute(const QByteArray &statement); // false: the server refused it
    ResultSet fetch(const QString &sql);
    void configureSession();
    // A new MYSQL* to the first server of the list from `from` on that
    // answers; throws SqlError naming every server tried.
    void *openHandle(size_t from = 0);
    void *openOne(const ServerAddress &server, QString *error, int *code);
    // On a cluster node: set up the session for the cluster, or move on to
    // the next server of the list when this node is not ready.
    void configureCluster();
    bool waitForAnswer(int socket, int waitedMs); // false: the user wants it ended
    // Ends the awaited statement on the server: KILL QUERY over a second,
    // short connection to the same address, only after checking that it
    // reached the same server and that the session there still runs this
    // statement. When that cannot be made sure, the waiting connection is
    // left instead (its transaction undone by the server) and SqlError
    // says so.
    void endRunningStatement();
    void reopenAfterLoss(); // throws SqlError
    [[noreturn]] void lost(const QString &error, int code);
    void trackTransaction(const QString &sql);
    void followServerTransaction(const QString &sql, int code);
    // Runs a short statement of the program's own on the raw handle (no
    // wait, no error raised); false when the server refused it.
    bool runQuietly(const QString &sql, ResultSet *result);
    // From the server's status flags of the last answer: 1 in a
    // transaction, 0 not, -1 unknown (a library that cannot tell).
    int serverInTransaction() const;
    void transactionEndedByServer();

    std::shared_ptr<ClientLibrary> m_lib;
    void *m_handle = nullptr;      // MYSQL*
    bool m_sessionPending = false; // connected, session not yet configured
    bool m_readsCommitted = false;
    bool m_transactionOpen = false;
    bool m_transactionWrites = false;
    // The server ended a transaction of ours that the program did not end
    // itself: a "commit" now would commit nothing of it, so it is refused
    // until the next "start transaction".
    bool m_transactionEnded = false;
    bool m_lost = false; // the connection broke and is not back yet
    std::function<void(bool)> m_busy;
    WaitHandler m_wait;
    bool m_waiting = false;   // a statement's answer is awaited
    bool m_cancelled = false; // the user ended the last statement, which failed
    bool m_userEnded = false; // the user ended the last statement's wait
    bool m_gtidConsistency = false;
    bool m_cluster = false;
    int m_certificationConflicts = 0;
    ServerAddress m_server;
    size_t m_serverIndex = 0;
    // Who the session is on, taken at set-up: the cancel of a wait kills
    // only on the same server and the same session.
    struct Identity {
        QByteArray hostname, port, serverId;
        bool known = false;
    } m_identity;
    QByteArray m_running; // the statement whose answer is awaited, as sent
    QElapsedTimer m_runningSince;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
    bool m_logToStderr = false;
};

// Another node of a cluster committed first: a Galera node reports the
// failed certification as a deadlock (1213) and has undone this session's
// transaction, so repeating it may succeed.
bool isCertificationConflict(const ZConnection &c, const SqlError &e);

} // namespace varnok
