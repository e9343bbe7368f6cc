#include "records/connection.h"

#include "common/codepage.h"
#include "common/error.h"
#include "records/clientlibrary.h"
#include "records/privileges.h"

#include <QRegularExpression>

#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace varnok {

namespace {

MYSQL *mysql(void *handle) {
    return static_cast<MYSQL *>(handle);
}

ColumnInfo::Kind kindOf(const MYSQL_FIELD &f) {
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_BIT:
        return ColumnInfo::Kind::Integer;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return ColumnInfo::Kind::Float;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return ColumnInfo::Kind::Date;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return ColumnInfo::Kind::DateTime;
    case MYSQL_TYPE_TIME:
        return ColumnInfo::Kind::Time;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
        // Character set 63 marks binary data; everything else is text.
        return f.charsetnr == 63 && f.type != MYSQL_TYPE_STRING && f.type != MYSQL_TYPE_VAR_STRING
                   ? ColumnInfo::Kind::Blob
                   : ColumnInfo::Kind::Text;
    default:
        return ColumnInfo::Kind::Text;
    }
}

// Errors that mean the connection itself is gone: the server went away,
// was restarted, or killed this session.
bool isConnectionLoss(int code) {
    switch (code) {
    case 2006: // CR_SERVER_GONE_ERROR
    case 2013: // CR_SERVER_LOST
    case 2055: // CR_SERVER_LOST_EXTENDED
    case 1927: // ER_CONNECTION_KILLED (MariaDB)
    case 1053: // ER_SERVER_SHUTDOWN
    case 4031: // ER_CLIENT_INTERACTION_TIMEOUT (MySQL)
        return true;
    default:
        return false;
    }
}

const QString kSetNames = QStringLiteral("set names cp1250");
const QString kSessionQuery = QStringLiteral("select @@session.sql_mode, @@global.log_bin");
const QString kReadCommitted =
    QStringLiteral("set session transaction isolation level read committed");

const QString kLockWaitTimeout = QStringLiteral("set session lock_wait_timeout = 60");

// How long a statement runs before the window shows the wait cursor.
constexpr int kBusyAfterMs = 300;

// A dead server host is noticed by the operating system: keepalive probes
// on an idle connection and a limit for unacknowledged data. Neither
// touches a statement that is merely waiting for a lock.
void watchSocket(int fd, int seconds) {
    if (fd < 0)
        return;
    const int on = 1, idle = seconds, interval = qMax(1, seconds / 3), count = 3;
    const unsigned int userTimeout = unsigned(seconds) * 2000u;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
}

// What the column can hold, as the server defines it. The results come in
// Windows-1250, one byte a character, so the server's length of a text
// column is its length in characters.
void describeLimits(const MYSQL_FIELD &f, ColumnInfo *c) {
    if (c->kind == ColumnInfo::Kind::Text || c->kind == ColumnInfo::Kind::Blob)
        c->length = f.length > 0 && f.length < 0x7fffffff ? int(f.length) : 0;
    if (f.type == MYSQL_TYPE_NEWDECIMAL || f.type == MYSQL_TYPE_DECIMAL) {
        c->scale = int(f.decimals);
        // The display length counts the digits, a decimal point when
        // there are decimals and a sign unless the column is unsigned.
        const long digits =
            long(f.length) - (f.decimals > 0 ? 1 : 0) - ((f.flags & UNSIGNED_FLAG) ? 0 : 1);
        c->precision = digits > 0 && digits < 100 ? int(digits) : 0;
    }
    c->notNull = f.flags & NOT_NULL_FLAG;
}

} // namespace

ZConnection::ZConnection(QObject *parent)
    : QObject(parent), m_logToStderr(!qEnvironmentVariableIsEmpty("VARNOK05_SQL_LOG")) {}

ZConnection::~ZConnection() {
    disconnect();
}

QStringList ZConnection::libraryNames() {
    // An installation may name its own client library.
    const QString own = qEnvironmentVariable("VARNOK05_MYSQL_LIBRARY");
    if (!own.isEmpty())
        return own.split(u',', Qt::SkipEmptyParts);
    return {QStringLiteral("libmariadb.so.3"), QStringLiteral("libmariadb.so"),
            QStringLiteral("libmysqlclient.so.21"), QStringLiteral("libmysqlclient.so.18"),
            QStringLiteral("libmysqlclient.so")};
}

bool ZConnection::connected() const {
    return m_handle != nullptr;
}

void *ZConnection::openHandle() {
    if (!SettingsError.isEmpty())
        throw SqlError(SettingsError);
    if (!m_lib)
        m_lib = ClientLibrary::load(libraryNames());
    MYSQL *m = m_lib->init(nullptr);
    if (!m)
        throw SqlError(QStringLiteral("Nezdařilo se připojení k SQL serveru"));
    const unsigned int timeout = unsigned(qMax(1, TimeoutSeconds));
    m_lib->options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    if (!m_lib->get_socket) {
        // Without the socket there is no keepalive: a read timeout far
        // beyond any lock wait the server allows by default stands in.
        const unsigned int day = 24 * 3600 + 600;
        m_lib->options(m, MYSQL_OPT_READ_TIMEOUT, &day);
        m_lib->options(m, MYSQL_OPT_WRITE_TIMEOUT, &day);
    }
    // The handshake already speaks Windows-1250, so escaping in the client
    // works on the same single-byte text the server receives.
    m_lib->options(m, MYSQL_SET_CHARSET_NAME, "cp1250");

    QByteArray host, user, password, database;
    cp1250::encode(HostName, &host);
    cp1250::encode(User, &user);
    cp1250::encode(Password, &password);
    cp1250::encode(Database, &database);
    const unsigned int port = Port == 0 ? 3306u : unsigned(Port);
    // CLIENT_FOUND_ROWS: an update reports the rows it matched, so a post
    // can tell a vanished row from an unchanged one.
    if (!m_lib->real_connect(m, host.constData(), user.constData(), password.constData(),
                             database.isEmpty() ? nullptr : database.constData(), port, nullptr,
                             CLIENT_FOUND_ROWS)) {
        const QString text = QString::fromUtf8(m_lib->error(m));
        const int code = int(m_lib->error_no(m));
        m_lib->close(m);
        if (text.isEmpty())
            throw SqlError(QStringLiteral("Nezdařilo se připojení k SQL serveru"));
        throw SqlError(QStringLiteral("SQL chyba: %1").arg(text), code);
    }
    if (m_lib->get_socket)
        watchSocket(int(m_lib->get_socket(m)), int(timeout));
    return m;
}

void ZConnection::connect() {
    if (m_handle)
        return;
    m_handle = openHandle();
    m_sessionPending = true;
    m_readsCommitted = false;
    m_transactionOpen = false;
}

void ZConnection::disconnect() {
    if (m_handle && m_lib)
        m_lib->close(mysql(m_handle));
    m_handle = nullptr;
    m_sessionPending = false;
    m_transactionOpen = false;
}

void ZConnection::raise(const QString &sql) {
    MYSQL *m = mysql(m_handle);
    const int code = int(m_lib->error_no(m));
    const QString text = cp1250::decode(QByteArray(m_lib->error(m)));
    if (isConnectionLoss(code))
        lost(text, code);
    switch (code) {
    case 1317: // ER_QUERY_INTERRUPTED: only the statement was undone
        if (m_cancelled)
            throw SqlError(
                QStringLiteral("Čekání na databázový server bylo zrušeno a příkaz byl na serveru "
                               "ukončen.\nNic nebylo ztraceno: hodnoty zůstávají v okně a akci "
                               "můžete zopakovat.\n\n(SQL chyba: %1)")
                    .arg(text),
                code);
        break;
    case 1205: // ER_LOCK_WAIT_TIMEOUT: only the statement was undone
        throw SqlError(
            QStringLiteral("Záznam právě drží jiný uživatel nebo program a čekání na jeho "
                           "uvolnění vypršelo.\nNic nebylo ztraceno: hodnoty zůstávají v okně "
                           "a uložení můžete zopakovat.\n\n(SQL chyba: %1)")
                .arg(text),
            code);
    case 1213: // ER_LOCK_DEADLOCK: the server undid the whole transaction
        m_transactionOpen = false;
        throw SqlError(
            QStringLiteral("Záznam současně měnil jiný uživatel nebo program a server tuto "
                           "operaci přerušil.\nNic nebylo ztraceno: hodnoty zůstávají v okně "
                           "a uložení můžete zopakovat.\n\n(SQL chyba: %1)")
                .arg(text),
            code);
    default:
        break;
    }
    const QString right = missingRightMessage(code, text, sql);
    if (!right.isEmpty())
        throw SqlError(right, code);
    if (text.isEmpty())
        throw SqlError(QStringLiteral("Nezdařilo se připojení k SQL serveru"), code);
    throw SqlError(QStringLiteral("SQL chyba: %1").arg(text), code);
}

void ZConnection::lost(const QString &error, int code) {
    // The transaction went with the connection: nothing of it is repeated.
    disconnect();
    m_lost = true;
    try {
        reopenAfterLoss();
    } catch (const SqlError &e) {
        throw SqlError(QStringLiteral("SQL chyba: %1\n\nSpojení se serverem se nepodařilo "
                                      "obnovit (%2).\nNeuložené hodnoty zůstávají v okně; "
                                      "uložte je, až bude server opět dostupný.")
                           .arg(error, e.message()),
                       code);
    }
    throw SqlError(QStringLiteral("SQL chyba: %1\n\nSpojení se serverem bylo obnoveno, "
                                  "otevřená transakce se ale ztratila a tento krok nebyl "
                                  "proveden.\nNeuložené hodnoty zůstávají v okně; uložte je "
                                  "znovu.")
                       .arg(error),
                   code);
}

void ZConnection::reopenAfterLoss() {
    disconnect();
    m_lost = false;
    try {
        connect();
        run(kSetNames); // also configures the session
    } catch (...) {
        disconnect();
        m_lost = true;
        throw;
    }
}

void ZConnection::configureSession() {
    m_sessionPending = false;
    if (!AdaptSession)
        return;
    // A server before MySQL 5.1 knows no binlog_format: it answers
    // "Unknown system variable" (1193) and is asked again without it.
    ResultSet settings;
    bool knowsFormat = true;
    try {
        settings = run(kSessionQuery + QStringLiteral(", ") + BinlogFormatVariable);
    } catch (const SqlError &e) {
        if (e.code() != 1193)
            throw;
        knowsFormat = false;
        settings = run(kSessionQuery);
    }
    std::vector<QByteArray> row =
        settings.rows.empty() ? std::vector<QByteArray>() : settings.rows.front();
    row.resize(3);
    const QString sqlMode = QString::fromLatin1(row.at(0)).toUpper();
    if (sqlMode.split(u',').contains(QStringLiteral("ANSI_QUOTES"))) {
        disconnect();
        throw SqlError(QStringLiteral(
            "Server má v sql_mode nastaveno ANSI_QUOTES: texty v uvozovkách pak považuje za "
            "jména sloupců a žádný příkaz programu by nefungoval.\nSprávce serveru musí "
            "ANSI_QUOTES ze sql_mode odebrat (pro server nebo pro tohoto uživatele)."));
    }
    // With a binary log written as STATEMENT, InnoDB refuses every write
    // under READ COMMITTED. A server that cannot say how it logs keeps
    // REPEATABLE READ, which works with every log.
    const bool statementLog =
        !knowsFormat || (QString::fromLatin1(row.at(1)) == QLatin1String("1") &&
                         QString::fromLatin1(row.at(2)).toUpper() == QLatin1String("STATEMENT"));
    if (!statementLog) {
        run(kReadCommitted);
        m_readsCommitted = true;
    }
    // Every opening leaves a transaction open, so a schema change (ALTER
    // TABLE) waits for the clerks' transactions, and every statement on
    // that table queues behind the change, by the server's default for a
    // day or a year. A minute is longer than any statement of the program
    // takes; after it the statement fails with the lock wait message and
    // the values stay in the window. Servers before 5.5 know no such wait.
    try {
        run(kLockWaitTimeout);
    } catch (const SqlError &e) {
        if (e.code() != 1193) // ER_UNKNOWN_SYSTEM_VARIABLE
            throw;
    }
}

bool ZConnection::execute(const QByteArray &bytes) {
    MYSQL *m = mysql(m_handle);
    m_cancelled = false;
    if (!m_lib->get_socket)
        return m_lib->real_query(m, bytes.constData(), (unsigned long)bytes.size()) == 0;
    if (m_lib->send_query(m, bytes.constData(), (unsigned long)bytes.size()) != 0)
        return false;
    // A statement that waits (for a lock, say) shows the wait cursor, and
    // the wait handler keeps the window alive until the answer begins to
    // arrive; the library then reads it as usual.
    bool busy = false, ended = false;
    if (m_busy || m_wait) {
        pollfd p{int(m_lib->get_socket(m)), POLLIN, 0};
        if (p.fd >= 0 && ::poll(&p, 1, kBusyAfterMs) == 0) {
            busy = true;
            if (m_busy)
                m_busy(true);
            ended = m_wait && !waitForAnswer(p.fd);
        }
    }
    struct Idle {
        ZConnection *c;
        bool busy;
        ~Idle() {
            if (busy && c->m_busy)
                c->m_busy(false);
        }
    } idle{this, busy};
    if (ended)
        endRunningStatement();
    const bool ok = m_lib->read_query_result(m) == 0;
    // Ended too late, the statement has done its work: that stands.
    m_cancelled = ended && !ok;
    return ok;
}

bool ZConnection::waitForAnswer(int socket) {
    m_waiting = true;
    bool answered = false;
    try {
        answered = m_wait(socket, kBusyAfterMs);
    } catch (...) {
        answered = false;
    }
    m_waiting = false;
    return answered;
}

void ZConnection::endRunningStatement() {
    // The server lets every user end statements of their own sessions.
    const QByteArray kill =
        "KILL QUERY " + QByteArray::number(qulonglong(m_lib->thread_id(mysql(m_handle))));
    if (m_logToStderr)
        std::fprintf(stderr, "SQL (second connection)> %s\n", kill.constData());
    QString failure;
    try {
        MYSQL *k = static_cast<MYSQL *>(openHandle());
        if (m_lib->real_query(k, kill.constData(), (unsigned long)kill.size()) != 0)
            failure = cp1250::decode(QByteArray(m_lib->error(k)));
        m_lib->close(k);
    } catch (const SqlError &e) {
        failure = e.message();
    }
    if (failure.isEmpty())
        return;
    // The statement cannot be ended: leaving the connection is the only
    // way to stop waiting. Its transaction goes with it; the next
    // statement connects again.
    disconnect();
    m_lost = true;
    throw SqlError(QStringLiteral("Čekání na databázový server bylo zrušeno. Server se nepodařilo "
                                  "požádat o ukončení příkazu (%1), spojení proto bylo "
                                  "ukončeno.\nNeuložené hodnoty zůstávají v okně; uložte je "
                                  "znovu.")
                       .arg(failure));
}

void ZConnection::trackTransaction(const QString &sql) {
    if (sql == QLatin1String("start transaction")) {
        m_transactionOpen = true;
        m_transactionWrites = false;
    } else if (sql == QLatin1String("commit") || sql == QLatin1String("rollback")) {
        m_transactionOpen = false;
        m_transactionWrites = false;
    } else if (m_transactionOpen) {
        static const QRegularExpression write(
            QStringLiteral("^\\s*(update|insert|delete|replace)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        if (write.match(sql).hasMatch())
            m_transactionWrites = true;
    }
}

ResultSet ZConnection::run(const QString &sql) {
    if (m_waiting)
        throw SqlError(QStringLiteral("SQL chyba: spojení čeká na odpověď serveru na předchozí "
                                      "příkaz"));
    if (m_lost)
        reopenAfterLoss();
    notify(sql);
    connect();
    // The session is set up right after "set names cp1250", or before any
    // other statement that opens the connection.
    const bool setNames = sql == kSetNames;
    if (m_sessionPending && !setNames)
        configureSession();
    QByteArray bytes;
    QChar refused;
    if (!cp1250::encode(sql, &bytes, &refused))
        throw SqlError(
            QStringLiteral("SQL chyba: znak „%1“ nelze převést do kódové stránky Windows-1250")
                .arg(refused));
    if (!execute(bytes))
        raise(sql);
    ResultSet result = fetch(sql);
    trackTransaction(sql);
    if (m_sessionPending && setNames)
        configureSession();
    return result;
}

ResultSet ZConnection::fetch(const QString &sql) {
    MYSQL *m = mysql(m_handle);
    ResultSet result;
    if (m_lib->field_count(m) > 0) {
        MYSQL_RES *res = m_lib->store_result(m);
        if (!res)
            raise(sql);
        const unsigned int n = m_lib->num_fields(res);
        MYSQL_FIELD *fields = m_lib->fetch_fields(res);
        result.columns.reserve(n);
        for (unsigned int i = 0; i < n; ++i) {
            ColumnInfo c;
            c.name = cp1250::decode(QByteArray(fields[i].name, int(fields[i].name_length)));
            c.table =
                cp1250::decode(QByteArray(fields[i].org_table, int(fields[i].org_table_length)));
            c.kind = kindOf(fields[i]);
            describeLimits(fields[i], &c);
            c.primaryKey = fields[i].flags & PRI_KEY_FLAG;
            c.autoIncrement = fields[i].flags & AUTO_INCREMENT_FLAG;
            c.isUnsigned = fields[i].flags & UNSIGNED_FLAG;
            result.columns.push_back(std::move(c));
        }
        while (MYSQL_ROW row = m_lib->fetch_row(res)) {
            unsigned long *lengths = m_lib->fetch_lengths(res);
            std::vector<QByteArray> values(n);
            for (unsigned int i = 0; i < n; ++i)
                if (row[i])
                    values[i] = QByteArray(row[i], int(lengths[i]));
            result.rows.push_back(std::move(values));
        }
        m_lib->free_result(res);
    }
    // Drain further results so the connection stays usable.
    while (m_lib->more_results(m) && m_lib->next_result(m) == 0) {
        if (MYSQL_RES *extra = m_lib->store_result(m))
            m_lib->free_result(extra);
    }
    return result;
}

QString ZConnection::escape(const QString &text) {
    connect();
    QByteArray bytes;
    QChar refused;
    if (!cp1250::encode(text, &bytes, &refused))
        throw SqlError(
            QStringLiteral("SQL chyba: znak „%1“ nelze převést do kódové stránky Windows-1250")
                .arg(refused));
    QByteArray out(bytes.size() * 2 + 1, '\0');
    const unsigned long n = m_lib->real_escape_string(
        mysql(m_handle), out.data(), bytes.constData(), (unsigned long)bytes.size());
    out.truncate(int(n));
    return cp1250::decode(out);
}

QString ZConnection::doubleQuoted(const QString &text) {
    // The client library escapes for the server's current mode: with
    // backslashes it escapes '"' too; under NO_BACKSLASH_ESCAPES it only
    // doubles single quotes, which inside double quotes would be wrong.
    const QString escaped = escape(text); // also refuses what Windows-1250 lacks
    if (escape(QStringLiteral("\"")) == QLatin1String("\\\""))
        return u'"' + escaped + u'"';
    QString doubled = text;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

qulonglong ZConnection::lastInsertId() const {
    return m_handle ? m_lib->insert_id(mysql(m_handle)) : 0;
}

qulonglong ZConnection::affectedRows() const {
    return m_handle ? m_lib->affected_rows(mysql(m_handle)) : 0;
}

unsigned int ZConnection::warningCount() const {
    return m_handle ? m_lib->warning_count(mysql(m_handle)) : 0;
}

int ZConnection::addListener(Listener listener) {
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void ZConnection::removeListener(int id) {
    m_listeners.erase(id);
}

void ZConnection::notify(const QString &sql) {
    if (m_logToStderr) {
        const QByteArray text = sql.toUtf8();
        std::fprintf(stderr, "SQL> %s\n", text.constData());
        std::fflush(stderr);
    }
    // A listener may remove itself while being called.
    const auto listeners = m_listeners;
    for (const auto &entry : listeners)
        entry.second(sql);
}

} // namespace varnok
