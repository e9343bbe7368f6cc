/*
 * Gives each TestDatabase a database of its own on the server named by the environment, or by the
 * given settings. One administrative connection creates the database, loads the schema file and,
 * optionally, the demo file, and runs exec and scalar. configure and connect point other
 * connections at the same database, and the destructor drops it.
 */
#include "tests/support/testdb.h"

#include "common/codepage.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace varnok::test {

// Only the port has no default; unset, it reads as 0, which available() treats as no server.
ServerSettings ServerSettings::fromEnvironment() {
    ServerSettings s;
    s.host = qEnvironmentVariable("VARNOK05_TEST_HOST", QStringLiteral("127.0.0.1"));
    s.port = qEnvironmentVariableIntValue("VARNOK05_TEST_PORT");
    s.user = qEnvironmentVariable("VARNOK05_TEST_USER", QStringLiteral("varnok"));
    s.password = qEnvironmentVariable("VARNOK05_TEST_PASSWORD", QStringLiteral("kredit05"));
    return s;
}

TestDatabase::TestDatabase(bool withDemo)
    : TestDatabase(withDemo, QStringLiteral(VARNOK_SCHEMA_SQL)) {}

TestDatabase::TestDatabase(bool withDemo, const QString &schemaFile)
    : m_server(ServerSettings::fromEnvironment()) {
    // Throws before any connection is made, so a missing server ends the constructor early.
    if (!m_server.available())
        throw std::runtime_error("no test server: VARNOK05_TEST_PORT is not set (run ./test.sh)");
    create(withDemo, schemaFile);
}

// No availability check here: the caller supplies the server.
TestDatabase::TestDatabase(const ServerSettings &server, bool withDemo) : m_server(server) {
    create(withDemo, QStringLiteral(VARNOK_SCHEMA_SQL));
}

void TestDatabase::create(bool withDemo, const QString &schemaFile) {
    // Process id plus a process-wide counter keeps names apart both within one run and across
    // parallel test processes, e.g. vt_4711_3 for the third database of process 4711.
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("vt_%1_%2").arg(getpid()).arg(++counter);
    m_admin = std::make_unique<ZConnection>();
    m_admin->HostName = m_server.host;
    m_admin->Port = m_server.port;
    m_admin->User = m_server.user;
    m_admin->Password = m_server.password;
    // Empty, because the database does not exist yet when the connection opens.
    m_admin->Database = QString();
    // Clears a database left by an earlier process that had the same id.
    m_admin->run(QStringLiteral("drop database if exists %1").arg(m_name));
    m_admin->run(QStringLiteral("create database %1 character set utf8mb4 collate utf8mb4_czech_ci")
                     .arg(m_name));
    m_admin->run(QStringLiteral("use %1").arg(m_name));
    // Set only after the database exists, so a reconnect lands in it rather than in none.
    m_admin->Database = m_name; // a reconnect comes back to it
    loadFile(schemaFile);
    if (withDemo)
        loadFile(QStringLiteral(VARNOK_DEMO_SQL));
}

TestDatabase::~TestDatabase() {
    try {
        m_admin->run(QStringLiteral("drop database if exists %1").arg(m_name));
    } catch (...) {
        // A test that stopped the server leaves nothing to clean.
    }
}

void TestDatabase::configure(ZConnection &connection) const {
    connection.HostName = m_server.host;
    connection.Port = m_server.port;
    connection.User = m_server.user;
    connection.Password = m_server.password;
    connection.Database = m_name;
}

std::unique_ptr<ZConnection> TestDatabase::connect() const {
    auto c = std::make_unique<ZConnection>();
    configure(*c);
    return c;
}

void TestDatabase::exec(const QString &sql) {
    m_admin->run(sql);
}

QString TestDatabase::scalar(const QString &sql) {
    // Decodes the first cell as Windows-1250; no row, no column and NULL all give an empty string.
    const ResultSet r = m_admin->run(sql);
    if (r.rows.empty() || r.rows.front().empty() || r.rows.front().front().isNull())
        return QString();
    return cp1250::decode(r.rows.front().front());
}

void TestDatabase::loadFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QString text = QString::fromUtf8(file.readAll());
    // A statement ends at ';' followed by spaces or tabs and a line break, so a ';' inside a line,
    // e.g. in a string, does not split it.
    static const QRegularExpression end(QStringLiteral(";[ \\t]*\\r?\\n"));
    for (QString statement : text.split(end)) {
        // Drop whole-line comments; keep the rest of the statement.
        QStringList lines;
        for (const QString &line : statement.split(u'\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                lines << line;
        statement = lines.join(u'\n').trimmed();
        // The last statement may end with ';' and no line break, which the split leaves attached.
        if (statement.endsWith(u';'))
            statement.chop(1);
        if (!statement.isEmpty())
            m_admin->run(statement);
    }
}

} // namespace varnok::test
