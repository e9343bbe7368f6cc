#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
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
    bool notNull = false;
    bool primaryKey = false;
    bool autoIncrement = false;
    bool isUnsigned = false;
    // FLOAT or DOUBLE: a number without a scale, kept as a binary fraction.
    bool approximate() const { return kind == Kind::Float && scale < 0; }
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
    // Off for the administrator's check, which looks at the session's
    // sql_mode and binary log itself instead of refusing or adapting.
    bool AdaptSession = true;
    // The server variable the session set-up reads for the binary log's
    // format. A server older than MySQL 5.1 has none and logs statements:
    // its session keeps REPEATABLE READ. Tests name a variable the server
    // lacks to meet that server's answer.
    QString BinlogFormatVariable = QStringLiteral("@@session.binlog_format");

    bool connected() const;
    void connect();    // throws SqlError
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
    bool transactionOpen() const { return m_transactionOpen; }
    // The open transaction has written rows (an update, insert or delete
    // since "start transaction"), so ending it with "rollback" would undo
    // them.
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

    // The id the server gave the last inserted row.
    qulonglong lastInsertId() const;
    // Rows the last statement matched.
    qulonglong affectedRows() const;
    // Warnings the server gave for the last statement.
    unsigned int warningCount() const;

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
    void *openHandle();             // a new MYSQL* with this connection's settings; throws SqlError
    bool waitForAnswer(int socket); // false: the statement was ended on the server
    void endRunningStatement();     // throws SqlError when the server cannot be told
    void reopenAfterLoss();         // throws SqlError
    [[noreturn]] void lost(const QString &error, int code);
    void trackTransaction(const QString &sql);

    std::shared_ptr<ClientLibrary> m_lib;
    void *m_handle = nullptr;      // MYSQL*
    bool m_sessionPending = false; // connected, session not yet configured
    bool m_readsCommitted = false;
    bool m_transactionOpen = false;
    bool m_transactionWrites = false;
    bool m_lost = false; // the connection broke and is not back yet
    std::function<void(bool)> m_busy;
    WaitHandler m_wait;
    bool m_waiting = false;   // a statement's answer is awaited
    bool m_cancelled = false; // the user ended the last statement
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
    bool m_logToStderr = false;
};

} // namespace varnok
