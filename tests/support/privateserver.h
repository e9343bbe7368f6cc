/*
 * Starts a database server of its own through scripts/db.sh in a temporary directory and, while
 * the object lives, points the test environment at it: start() reads the port and socket that the
 * script writes to the directory's env file and exports them as VARNOK05_TEST_PORT,
 * VARNOK05_TEST_SOCKET and VARNOK05_TEST_HOST. Those are the variables
 * ServerSettings::fromEnvironment reads, so any fixture built afterwards connects here. stop() and
 * start() may be called again on the same directory. The destructor wipes the server and puts back
 * the three values found at construction.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace varnok::test {

// A private server started with extra options; while it lives, the
// fixtures of the test (FormFixture, TestDatabase, rootClient) use it.
class PrivateServer {
public:
    explicit PrivateServer(const QString &options = QString()) {
        m_dir = m_tmp.path() + QStringLiteral("/db");
        // Saved before start() overwrites them, so the destructor can restore them.
        m_oldPort = qgetenv("VARNOK05_TEST_PORT");
        m_oldHost = qgetenv("VARNOK05_TEST_HOST");
        m_oldSocket = qgetenv("VARNOK05_TEST_SOCKET");
        // The options reach the script only for this first start; a later start() runs without
        // them.
        qputenv("VARNOK05_DB_SERVER_OPTIONS", options.toUtf8());
        start();
        qunsetenv("VARNOK05_DB_SERVER_OPTIONS");
    }
    ~PrivateServer() {
        QProcess::execute(script(), {QStringLiteral("wipe"), m_dir});
        qputenv("VARNOK05_TEST_PORT", m_oldPort);
        qputenv("VARNOK05_TEST_HOST", m_oldHost);
        qputenv("VARNOK05_TEST_SOCKET", m_oldSocket);
    }
    void start() {
        // A failed assertion returns from start() alone, leaving port at 0.
        ASSERT_EQ(QProcess::execute(script(), {QStringLiteral("start"), m_dir}), 0);
        QFile env(m_dir + QStringLiteral("/env"));
        ASSERT_TRUE(env.open(QIODevice::ReadOnly));
        for (const QByteArray &line : env.readAll().split('\n')) {
            // 17 is the length of "VARNOK05_DB_PORT=", and 19 below is that of
            // "VARNOK05_DB_SOCKET=", so mid() keeps only the value.
            if (line.startsWith("VARNOK05_DB_PORT="))
                port = line.mid(17).toInt();
            if (line.startsWith("VARNOK05_DB_SOCKET="))
                qputenv("VARNOK05_TEST_SOCKET", line.mid(19));
        }
        // Exported after the loop, so an env file without a port line exports 0, which
        // ServerSettings reads as no server.
        qputenv("VARNOK05_TEST_PORT", QByteArray::number(port));
        qputenv("VARNOK05_TEST_HOST", "127.0.0.1");
    }
    void stop() { QProcess::execute(script(), {QStringLiteral("stop"), m_dir}); }
    int port = 0;

private:
    static QString script() { return QStringLiteral(VARNOK_SOURCE_DIR "/scripts/db.sh"); }
    QTemporaryDir m_tmp;
    QString m_dir;
    QByteArray m_oldPort, m_oldHost, m_oldSocket;
};

} // namespace varnok::test
