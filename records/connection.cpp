#include "records/connection.h"

#include "common/codepage.h"
#include "common/error.h"
#include "common/messages.h"
#include "records/clientlibrary.h"
#include "records/hostlist.h"
#include "records/privileges.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace varnok {

namespace {

// Connecting failed without a text of the client library.
QString connectFailed() {
    return msg::explained(msg::text(msg::Id::ConnectFailed),
                          msg::text(msg::Id::ConnectFailedOriginal));
}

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
// sql_mode and the binary log decide how the session is set up; host
// name, port and server id identify the server for the cancel of a wait;
// the version tells MariaDB from MySQL.
const QString kSessionQuery = QStringLiteral(
    "select @@session.sql_mode, @@global.log_bin, @@hostname, @@port, @@server_id, @@version");
enum SessionColumn { kSqlMode, kLogBin, kHostname, kPort, kServerId, kVersion, kBinlogFormat };
const QString kReadCommitted =
    QStringLiteral("set session transaction isolation level read committed");

const QString kLockWaitTimeout = QStringLiteral("set session lock_wait_timeout = 60");

// Whether the server is a Galera node, and whether that node takes
// statements (it answers this even when it does not).
const QString kClusterQuery =
    QStringLiteral("select @@global.wsrep_on, (select variable_value from "
                   "information_schema.global_status where variable_name = 'wsrep_ready')");
// 1: reads (select, and so select ... for update) wait for causality.
const QString kClusterSyncWait = QStringLiteral("set session wsrep_sync_wait = 1");

// Seconds a cancel may take to reach the server: the window waits for it.
constexpr unsigned int kCancelConnectSeconds = 3;

// Warnings of a write whose stored value is not the one sent.
bool isClippingWarning(int code) {
    switch (code) {
    case 1048: // ER_BAD_NULL_ERROR
    case 1263: // ER_WARN_NULL_TO_NOTNULL
    case 1264: // ER_WARN_DATA_OUT_OF_RANGE
    case 1265: // WARN_DATA_TRUNCATED
    case 1292: // ER_TRUNCATED_WRONG_VALUE
    case 1366: // ER_TRUNCATED_WRONG_VALUE_FOR_FIELD
    case 1406: // ER_DATA_TOO_LONG
        return true;
    default:
        return false;
    }
}

// The column a warning names: "… for column 'x' at row 1", or qualified
// in backquotes ("`db`.`t`.`x`").
QString warnedColumn(const QString &text) {
    static const QRegularExpression column(QStringLiteral("column\\s+((?:[`'][^`']*[`']\\.?)+)"));
    const QRegularExpressionMatch m = column.match(text);
    if (!m.hasMatch())
        return QString();
    QStringList parts = m.captured(1).split(QRegularExpression(QStringLiteral("[`']\\.[`']")));
    QString last = parts.last();
    last.remove(u'`');
    last.remove(u'\'');
    return last;
}

// Where a connected socket leads: the address and port, or the server's
// Unix socket, so that a second connection reaches the very same server
// whatever the host name resolves to by now.
struct Endpoint {
    QByteArray host, socketPath;
    unsigned int port = 0;
    bool known = false;
};

Endpoint peerOf(int fd) {
    Endpoint e;
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (fd < 0 || ::getpeername(fd, reinterpret_cast<sockaddr *>(&a), &n) != 0)
        return e;
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&a);
        e.known = ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
        e.port = ntohs(in->sin_port);
        e.host = text;
    } else if (a.ss_family == AF_INET6) {
        const auto *in = reinterpret_cast<const sockaddr_in6 *>(&a);
        e.known = ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text) != nullptr;
        e.port = ntohs(in->sin6_port);
        e.host = text;
    } else if (a.ss_family == AF_UNIX) {
        const auto *un = reinterpret_cast<const sockaddr_un *>(&a);
        e.socketPath = QByteArray(un->sun_path);
        e.host = "localhost";
        e.known = !e.socketPath.isEmpty();
    }
    return e;
}

// Everything the cancel needs, copied, so that it runs on a thread of its
// own while the window goes on painting.
struct KillJob {
    std::shared_ptr<ClientLibrary> lib;
    Endpoint at;
    QByteArray user, password, database;
    QByteArray hostname, port, serverId; // the waiting session's server
    qulonglong threadId = 0;
    QByteArray statementMd5;
    qint64 waitedSeconds = 0;
};

enum class KillOutcome { Killed, NothingToKill, Unsure };

struct KillResult {
    KillOutcome outcome = KillOutcome::Unsure;
    QString why;
};

QString libraryError(ClientLibrary &lib, MYSQL *m) {
    return cp1250::decode(QByteArray(lib.error(m)));
}

// Connects to the same address, checks that it reached the same server
// and that session `threadId` there still runs the waiting statement, and
// only then ends that statement.
KillResult performKill(const KillJob &job) {
    KillResult r;
    ClientLibrary &lib = *job.lib;
    MYSQL *k = lib.init(nullptr);
    if (!k) {
        r.why = QStringLiteral("Nezdařilo se připojení k SQL serveru");
        return r;
    }
    const unsigned int timeout = kCancelConnectSeconds, readTimeout = 10;
    lib.options(k, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    lib.options(k, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    lib.options(k, MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
    lib.options(k, MYSQL_SET_CHARSET_NAME, "cp1250");
    struct Close {
        ClientLibrary &lib;
        MYSQL *m;
        ~Close() { lib.close(m); }
    } close{lib, k};
    if (!lib.real_connect(
            k, job.at.host.constData(), job.user.constData(), job.password.constData(),
            job.database.isEmpty() ? nullptr : job.database.constData(), job.at.port,
            job.at.socketPath.isEmpty() ? nullptr : job.at.socketPath.constData(), 0)) {
        r.why = libraryError(lib, k);
        return r;
    }
    const QByteArray check =
        "select @@hostname, @@port, @@server_id, count(*), coalesce(sum(md5(convert(info using "
        "cp1250)) = '" +
        job.statementMd5 +
        "' and time >= " + QByteArray::number(qMax<qint64>(0, job.waitedSeconds - 1)) +
        "), 0) from information_schema.processlist where id = " + QByteArray::number(job.threadId);
    if (lib.real_query(k, check.constData(), (unsigned long)check.size()) != 0) {
        r.why = libraryError(lib, k);
        return r;
    }
    MYSQL_RES *res = lib.store_result(k);
    MYSQL_ROW row = res ? lib.fetch_row(res) : nullptr;
    QByteArray values[5];
    if (row)
        for (int i = 0; i < 5; ++i)
            values[i] = QByteArray(row[i] ? row[i] : "");
    if (res)
        lib.free_result(res);
    if (!row) {
        r.why = QStringLiteral("server neodpověděl");
        return r;
    }
    if (values[0] != job.hostname || values[1] != job.port || values[2] != job.serverId) {
        r.why = QStringLiteral("adresa %1 teď vede na jiný server (%2:%3)")
                    .arg(QString::fromLatin1(job.at.host), QString::fromLatin1(values[0]),
                         QString::fromLatin1(values[1]));
        return r;
    }
    if (values[3].toLongLong() == 0 || values[4].toLongLong() == 0) {
        // The session or its statement has ended by itself meanwhile: its
        // answer is on the way, and nothing may be killed.
        r.outcome = KillOutcome::NothingToKill;
        return r;
    }
    const QByteArray kill = "KILL QUERY " + QByteArray::number(job.threadId);
    if (lib.real_query(k, kill.constData(), (unsigned long)kill.size()) != 0) {
        r.why = libraryError(lib, k);
        return r;
    }
    r.outcome = KillOutcome::Killed;
    return r;
}

// The cancel's thread reports through an event file descriptor, which the
// wait handler watches like a socket.
struct KillState {
    std::mutex mutex;
    KillResult result;
    int fd = -1;
    ~KillState() {
        if (fd >= 0)
            ::close(fd);
    }
};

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
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    auto range = [c, isUnsigned](int bits) {
        if (isUnsigned) {
            c->minimum = 0;
            c->maximum = bits >= 63 ? std::numeric_limits<qint64>::max() : (qint64(1) << bits) - 1;
        } else {
            c->minimum =
                bits >= 64 ? std::numeric_limits<qint64>::min() : -(qint64(1) << (bits - 1));
            c->maximum =
                bits >= 64 ? std::numeric_limits<qint64>::max() : (qint64(1) << (bits - 1)) - 1;
        }
    };
    switch (f.type) {
    case MYSQL_TYPE_TINY:
        range(8);
        break;
    case MYSQL_TYPE_SHORT:
        range(16);
        break;
    case MYSQL_TYPE_INT24:
        range(24);
        break;
    case MYSQL_TYPE_LONG:
        range(32);
        break;
    case MYSQL_TYPE_LONGLONG:
        range(64);
        break;
    case MYSQL_TYPE_YEAR:
        c->minimum = 0;
        c->maximum = 2155;
        break;
    case MYSQL_TYPE_BIT:
        c->minimum = 0;
        c->maximum = f.length >= 63 ? std::numeric_limits<qint64>::max()
                                    : (qint64(1) << qMax(1, int(f.length))) - 1;
        break;
    default:
        break;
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

void *ZConnection::openHandle(size_t from) {
    if (!SettingsError.isEmpty())
        throw SqlError(SettingsError);
    if (!m_lib)
        m_lib = ClientLibrary::load(libraryNames());
    std::vector<ServerAddress> servers;
    try {
        servers = serverAddresses(HostName, Port);
    } catch (const Error &e) {
        throw SqlError(e.message());
    }
    // Each server of the list is tried in turn, always by itself: the
    // client library's own way with lists differs between its versions.
    QStringList failures;
    int code = 0;
    QString lastText;
    for (size_t i = from; i < servers.size(); ++i) {
        QString text;
        if (void *m = openOne(servers[i], &text, &code)) {
            m_server = servers[i];
            m_serverIndex = i;
            return m;
        }
        lastText = text;
        failures << QStringLiteral("%1: %2").arg(
            servers[i].text(), text.isEmpty() ? QStringLiteral("neodpovídá") : text);
    }
    if (servers.size() - from <= 1) {
        if (lastText.isEmpty())
            throw SqlError(connectFailed(), code);
        throw SqlError(msg::serverError(code, lastText, SettingsFile), code);
    }
    throw SqlError(msg::format(msg::Id::NoServerOfListAnswers,
                               {SettingsFile.isEmpty() ? QStringLiteral("varnok05.ini")
                                                       : QDir::toNativeSeparators(SettingsFile),
                                failures.join(u'\n')}),
                   code);
}

void *ZConnection::openOne(const ServerAddress &server, QString *error, int *code) {
    MYSQL *m = m_lib->init(nullptr);
    if (!m)
        throw SqlError(connectFailed());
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
    cp1250::encode(server.host, &host);
    cp1250::encode(User, &user);
    cp1250::encode(Password, &password);
    cp1250::encode(Database, &database);
    // CLIENT_FOUND_ROWS: an update reports the rows it matched, so a post
    // can tell a vanished row from an unchanged one.
    if (!m_lib->real_connect(m, host.constData(), user.constData(), password.constData(),
                             database.isEmpty() ? nullptr : database.constData(), server.port,
                             nullptr, CLIENT_FOUND_ROWS)) {
        *error = QString::fromUtf8(m_lib->error(m));
        *code = int(m_lib->error_no(m));
        m_lib->close(m);
        return nullptr;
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
    m_cluster = false;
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
    // A Galera node cut off from the cluster's primary component refuses
    // statements (1047): as good as gone, another node is taken.
    if (isConnectionLoss(code) || (code == 1047 && m_cluster))
        lost(text, code);
    followServerTransaction(sql, code);
    if (code == 1213 && m_cluster)
        ++m_certificationConflicts;
    switch (code) {
    case 1317: // ER_QUERY_INTERRUPTED: only the statement was undone
        // A select may report it only with its rows, after its header.
        if (m_cancelled || m_userEnded)
            throw SqlError(msg::format(msg::Id::WaitCancelled, {text}), code);
        break;
    case 1205: // ER_LOCK_WAIT_TIMEOUT: only the statement was undone
        throw SqlError(msg::format(msg::Id::LockWaitTimeout, {text}), code);
    case 1213: // ER_LOCK_DEADLOCK: the server undid the whole transaction
        throw SqlError(msg::format(msg::Id::Deadlock, {text}), code);
    default:
        break;
    }
    const QString right = missingRightMessage(code, text, sql);
    if (!right.isEmpty())
        throw SqlError(right, code);
    if (text.isEmpty())
        throw SqlError(connectFailed(), code);
    throw SqlError(msg::serverError(code, text, SettingsFile), code);
}

void ZConnection::followServerTransaction(const QString &sql, int code) {
    if (!m_transactionOpen)
        return;
    // A deadlock undoes the whole transaction; so does, on a server that
    // keeps innodb_rollback_on_timeout, a lock wait timeout, and a "commit"
    // that fails (cancelled, timed out behind a backup). Only the server
    // knows for certain, so it is asked.
    ResultSet r;
    if (runQuietly(QStringLiteral("select @@in_transaction"), &r) && !r.rows.empty() &&
        !r.rows.front().empty()) {
        if (r.rows.front().front() == "0")
            transactionEndedByServer();
        return;
    }
    // A server that cannot say (MySQL): a failed end of a transaction and
    // a deadlock end it there.
    if (code == 1213 || sql == QLatin1String("commit") || sql == QLatin1String("rollback"))
        transactionEndedByServer();
}

void ZConnection::transactionEndedByServer() {
    m_transactionOpen = false;
    m_transactionWrites = false;
    m_transactionEnded = true;
}

int ZConnection::serverInTransaction() const {
    unsigned int status = 0;
    if (!m_handle || !m_lib->get_infov ||
        m_lib->get_infov(mysql(m_handle), MARIADB_CONNECTION_SERVER_STATUS, &status) != 0)
        return -1;
    return (status & SERVER_STATUS_IN_TRANS) ? 1 : 0;
}

bool ZConnection::runQuietly(const QString &sql, ResultSet *result) {
    if (!m_handle)
        return false;
    notify(sql);
    MYSQL *m = mysql(m_handle);
    const QByteArray bytes = sql.toLatin1();
    if (m_lib->real_query(m, bytes.constData(), (unsigned long)bytes.size()) != 0)
        return false;
    ResultSet r;
    if (m_lib->field_count(m) > 0) {
        MYSQL_RES *res = m_lib->store_result(m);
        if (!res)
            return false;
        const unsigned int n = m_lib->num_fields(res);
        while (MYSQL_ROW row = m_lib->fetch_row(res)) {
            unsigned long *lengths = m_lib->fetch_lengths(res);
            std::vector<QByteArray> values(n);
            for (unsigned int i = 0; i < n; ++i)
                if (row[i])
                    values[i] = QByteArray(row[i], int(lengths[i]));
            r.rows.push_back(std::move(values));
        }
        m_lib->free_result(res);
    }
    if (result)
        *result = std::move(r);
    return true;
}

void ZConnection::refuseClippedData() {
    if (!m_handle || m_lib->warning_count(mysql(m_handle)) == 0)
        return;
    // Run as any statement, its failure reported: on a cluster it may be
    // the one that tells that another node's commit has ended this
    // transaction, and the statements after a swallowed error would run
    // outside any transaction, each committed at once.
    const ResultSet warnings = run(QStringLiteral("show warnings"));
    for (const std::vector<QByteArray> &w : warnings.rows) {
        // A note is the rounding of a number to the column's decimals,
        // which the program's values expect.
        if (w.size() < 3 || w.at(0).toLower() == "note" || !isClippingWarning(w.at(1).toInt()))
            continue;
        const QString text = cp1250::decode(w.at(2));
        throw ClippedData(warnedColumn(text), text, w.at(1).toInt());
    }
}

void ZConnection::lost(const QString &error, int code) {
    // The transaction went with the connection: nothing of it is repeated.
    if (m_transactionOpen)
        m_transactionEnded = true;
    disconnect();
    m_lost = true;
    try {
        reopenAfterLoss();
    } catch (const SqlError &e) {
        throw SqlError(msg::format(msg::Id::LostNotReconnected, {error, e.message()}), code);
    }
    throw SqlError(msg::format(msg::Id::LostReconnected, {error}), code);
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
    row.resize(kBinlogFormat + 1);
    m_identity = {row.at(kHostname), row.at(kPort), row.at(kServerId), !settings.rows.empty()};
    const bool mariadb = row.at(kVersion).contains("MariaDB");
    const QString sqlMode = QString::fromLatin1(row.at(kSqlMode)).toUpper();
    if (sqlMode.split(u',').contains(QStringLiteral("ANSI_QUOTES"))) {
        disconnect();
        throw SqlError(msg::text(msg::Id::AnsiQuotes));
    }
    // With a binary log written as STATEMENT, InnoDB refuses every write
    // under READ COMMITTED. A server that cannot say how it logs keeps
    // REPEATABLE READ, which works with every log.
    const bool statementLog =
        !knowsFormat ||
        (QString::fromLatin1(row.at(kLogBin)) == QLatin1String("1") &&
         QString::fromLatin1(row.at(kBinlogFormat)).toUpper() == QLatin1String("STATEMENT"));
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
    // A write transaction left idle (a clerk's network dropped in the
    // middle of a save) is ended by the server, and its row locks with
    // it, instead of blocking every other clerk until wait_timeout.
    if (mariadb && IdleWriteTimeoutSeconds > 0) {
        try {
            run(QStringLiteral("set session idle_write_transaction_timeout = %1")
                    .arg(IdleWriteTimeoutSeconds));
        } catch (const SqlError &e) {
            if (e.code() != 1193) // before MariaDB 10.3
                throw;
        }
    }
    // A Galera node writes its binary log as ROW (it refuses any other
    // format), so only such a server is asked whether it is one: a single
    // server of another format keeps its statements as they are.
    m_cluster = false;
    if (knowsFormat && QString::fromLatin1(row.at(kBinlogFormat)).toUpper() == QLatin1String("ROW"))
        configureCluster();
    // MySQL with enforce_gtid_consistency refuses temporary tables inside
    // a transaction, which the generation uses.
    m_gtidConsistency = false;
    if (!mariadb && !settings.rows.empty()) {
        try {
            const ResultSet gtid = run(QStringLiteral("select @@global.enforce_gtid_consistency"));
            const QByteArray v = gtid.rows.empty() || gtid.rows.front().empty()
                                     ? QByteArray()
                                     : gtid.rows.front().front().toUpper();
            m_gtidConsistency = v == "ON" || v == "1";
        } catch (const SqlError &e) {
            if (e.code() != 1193)
                throw;
        }
    }
}

void ZConnection::configureCluster() {
    ResultSet r;
    try {
        r = run(kClusterQuery);
    } catch (const SqlError &e) {
        if (e.code() != 1193) // no wsrep_on: MySQL, or a server built without Galera
            throw;
        return;
    }
    const std::vector<QByteArray> row =
        r.rows.empty() ? std::vector<QByteArray>(2) : r.rows.front();
    const QByteArray on = row.at(0).toUpper();
    if (on != "1" && on != "ON")
        return;
    m_cluster = true;
    if (row.at(1).toUpper() != "ON") {
        // A node cut off from the rest of the cluster (or still receiving
        // its state) accepts connections but refuses every statement on a
        // table: the next server of the list is taken instead.
        const ServerAddress notReady = m_server;
        const size_t next = m_serverIndex + 1;
        disconnect();
        try {
            m_handle = openHandle(next);
        } catch (const SqlError &e) {
            throw SqlError(
                msg::format(msg::Id::ClusterNodeNotReady, {notReady.text(), e.message()}), 1047);
        }
        m_sessionPending = true;
        run(kSetNames); // sets up the session on the next node
        return;
    }
    // Every read first waits until this node has applied what the cluster
    // has acknowledged, so a save's fresh read under lock, a generation's
    // look for the row and the order data see another node's commit.
    run(kClusterSyncWait);
}

bool ZConnection::execute(const QByteArray &bytes) {
    MYSQL *m = mysql(m_handle);
    m_cancelled = false;
    m_userEnded = false;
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
            m_running = bytes;
            m_runningSince.start();
            ended = m_wait && !waitForAnswer(p.fd, kBusyAfterMs);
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
    m_userEnded = ended;
    return ok;
}

bool ZConnection::waitForAnswer(int socket, int waitedMs) {
    m_waiting = true;
    bool answered = false;
    try {
        answered = m_wait(socket, waitedMs);
    } catch (...) {
        answered = false;
    }
    m_waiting = false;
    return answered;
}

void ZConnection::endRunningStatement() {
    MYSQL *m = mysql(m_handle);
    const int socket = int(m_lib->get_socket(m));
    KillJob job;
    job.lib = m_lib;
    job.at = peerOf(socket);
    cp1250::encode(User, &job.user);
    cp1250::encode(Password, &job.password);
    cp1250::encode(Database, &job.database);
    job.hostname = m_identity.hostname;
    job.port = m_identity.port;
    job.serverId = m_identity.serverId;
    job.threadId = qulonglong(m_lib->thread_id(m));
    job.statementMd5 = QCryptographicHash::hash(m_running, QCryptographicHash::Md5).toHex();
    job.waitedSeconds = m_runningSince.isValid() ? m_runningSince.elapsed() / 1000 : 0;
    if (m_logToStderr)
        std::fprintf(stderr, "SQL (second connection)> KILL QUERY %llu\n", job.threadId);

    KillResult result;
    if (!job.at.known || !m_identity.known) {
        result.why = QStringLiteral("není známo, ke kterému serveru spojení vede");
    } else {
        // The cancel runs beside the window's loop, which goes on painting
        // under the same wait; a second "Zrušit" gives up waiting for it.
        auto state = std::make_shared<KillState>();
        state->fd = ::eventfd(0, EFD_CLOEXEC);
        std::thread([state, job] {
            KillResult r = performKill(job);
            {
                const std::lock_guard<std::mutex> lock(state->mutex);
                state->result = std::move(r);
            }
            const quint64 one = 1;
            if (::write(state->fd, &one, sizeof one) < 0) {
                // Nobody is left to wait for it.
            }
        }).detach();
        bool finished = true;
        if (m_wait && state->fd >= 0) {
            finished = waitForAnswer(state->fd, 0);
        } else {
            pollfd p{state->fd, POLLIN, 0};
            while (state->fd >= 0 && ::poll(&p, 1, -1) < 0) {
            }
        }
        if (finished) {
            const std::lock_guard<std::mutex> lock(state->mutex);
            result = state->result;
        } else {
            result.why = QStringLiteral("zrušeno");
        }
    }
    if (result.outcome != KillOutcome::Unsure)
        return;
    // Not sure to reach this very statement: rather than end someone
    // else's, leave the connection. The server undoes its transaction.
    if (socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
    disconnect();
    m_lost = true;
    throw SqlError(msg::format(msg::Id::CancelUnsure, {result.why}));
}

void ZConnection::trackTransaction(const QString &sql) {
    if (sql == QLatin1String("start transaction")) {
        m_transactionOpen = true;
        m_transactionWrites = false;
        m_transactionEnded = false;
    } else if (sql == QLatin1String("commit") || sql == QLatin1String("rollback")) {
        m_transactionOpen = false;
        m_transactionWrites = false;
        m_transactionEnded = false;
    } else if (m_transactionOpen && serverInTransaction() == 0) {
        // The statement ran outside the transaction the program had begun:
        // the server ended it without telling this statement (an error
        // passed over before it).
        transactionEndedByServer();
    } else if (m_transactionOpen) {
        // An update that matched no row wrote nothing: rolling back such a
        // transaction undoes nothing of this program's.
        static const QRegularExpression write(
            QStringLiteral("^\\s*(update|insert|delete|replace)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        if (write.match(sql).hasMatch() && affectedRows() > 0)
            m_transactionWrites = true;
    }
}

ResultSet ZConnection::run(const QString &sql) {
    if (m_waiting)
        throw SqlError(msg::text(msg::Id::ConnectionBusy));
    if (m_lost)
        reopenAfterLoss();
    if (m_transactionEnded && sql == QLatin1String("commit")) {
        m_transactionEnded = false;
        throw SqlError(msg::text(msg::Id::TransactionEndedByServer), m_cluster ? 1213 : 0);
    }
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
        throw SqlError(msg::format(msg::Id::NotInCodePage, {QString(refused)}));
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
        throw SqlError(msg::format(msg::Id::NotInCodePage, {QString(refused)}));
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

ClippedData::ClippedData(QString column, QString serverText, int code)
    : SqlError(msg::format(msg::Id::ClippedData, {column, serverText}), code),
      m_column(std::move(column)), m_serverText(std::move(serverText)) {}

QString ClippedData::messageFor(const QString &title) const {
    return msg::format(msg::Id::ClippedData, {title, m_serverText});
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

bool isCertificationConflict(const ZConnection &c, const SqlError &e) {
    return c.onCluster() && e.code() == 1213; // ER_LOCK_DEADLOCK
}

} // namespace varnok
