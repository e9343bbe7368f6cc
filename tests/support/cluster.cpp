/*
 * Drives the test cluster: its settings come from a KEY=value file whose path an environment
 * variable can override, starting and stopping nodes goes through scripts/cluster.sh, and
 * isolation and state checks use short connections straight to one node. Every accessor rereads
 * the file, so it sees values written after the process started. status turns a connection error
 * into an empty value, which the isolation wait counts as not ready.
 */
#include "tests/support/cluster.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QThread>
#include <stdexcept>

namespace varnok::test {

namespace {

QString envPath() {
    return qEnvironmentVariable("VARNOK05_CLUSTER_ENV", QStringLiteral(VARNOK_CLUSTER_ENV));
}

QString clusterDir() {
    const QString path = envPath();
    // The script gets the directory of the settings file: "build/cluster/env" gives
    // "build/cluster".
    return path.left(path.lastIndexOf(u'/'));
}

// KEY=value lines of the settings file (values without blanks or quotes).
QHash<QString, QString> values() {
    QHash<QString, QString> v;
    QFile f(envPath());
    if (!f.open(QIODevice::ReadOnly))
        return v;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 skips lines without '=' and lines that begin with it; a later duplicate key
        // replaces an earlier one.
        if (eq > 0 && !line.startsWith(u'#'))
            v.insert(line.left(eq), line.mid(eq + 1));
    }
    return v;
}

void script(const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VARNOK_SOURCE_DIR "/scripts/cluster.sh"), args);
    // A run longer than three minutes, a crash or a nonzero exit all throw; the script's output
    // goes to the test's own.
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("scripts/cluster.sh " + args.join(u' ').toStdString() + " failed");
}

// A short connection of its own to one node, as the administrator has it.
std::unique_ptr<ZConnection> nodeConnection(int node) {
    auto c = std::make_unique<ZConnection>();
    const ServerSettings s = Cluster::node(node);
    c->HostName = s.host;
    c->Port = s.port;
    c->User = s.user;
    c->Password = s.password;
    // No database, no session adjustment and a two-second timeout, so a check on a stopped node
    // fails quickly.
    c->Database = QString();
    c->AdaptSession = false;
    c->TimeoutSeconds = 2;
    return c;
}

QByteArray status(int node, const QString &variable) {
    try {
        const ResultSet r =
            nodeConnection(node)->run(QStringLiteral("show status like '%1'").arg(variable));
        // The value is the second column of the first row; no row gives an empty array.
        return r.rows.empty() ? QByteArray() : r.rows.front().at(1);
    } catch (const Error &) {
        return QByteArray();
    }
}

} // namespace

bool Cluster::available() {
    // The file must name a nonzero port for node 1.
    return !envPath().isEmpty() && QFile::exists(envPath()) && port(1) != 0;
}

QString Cluster::hosts() {
    return values().value(QStringLiteral("VARNOK05_CLUSTER_HOSTS"));
}

int Cluster::port(int node) {
    return values().value(QStringLiteral("VARNOK05_CLUSTER_PORT%1").arg(node)).toInt();
}

ServerSettings Cluster::settings() {
    const QHash<QString, QString> v = values();
    ServerSettings s;
    s.host = v.value(QStringLiteral("VARNOK05_CLUSTER_HOSTS"));
    s.port = port(1);
    s.user = v.value(QStringLiteral("VARNOK05_CLUSTER_USER"));
    s.password = v.value(QStringLiteral("VARNOK05_CLUSTER_PASSWORD"));
    return s;
}

ServerSettings Cluster::node(int node) {
    ServerSettings s = settings();
    // The same account, but loopback and this node's port instead of the whole host list.
    s.host = QStringLiteral("127.0.0.1");
    s.port = port(node);
    return s;
}

void Cluster::stopNode(int node) {
    script({QStringLiteral("stop-node"), clusterDir(), QString::number(node)});
}

void Cluster::killNode(int node) {
    script({QStringLiteral("kill-node"), clusterDir(), QString::number(node)});
}

void Cluster::startNode(int node) {
    script({QStringLiteral("start-node"), clusterDir(), QString::number(node)});
}

void Cluster::isolateNode(int node, bool isolated) {
    nodeConnection(node)->run(
        QStringLiteral("set global wsrep_provider_options = 'gmcast.isolate=%1'")
            .arg(isolated ? 1 : 0));
    // Until the node has left (its own view says non-Primary) or is back.
    for (int i = 0; i < 600; ++i) {
        const bool ready = status(node, QStringLiteral("wsrep_ready")) == "ON" &&
                           status(node, QStringLiteral("wsrep_local_state_comment")) == "Synced";
        if (ready != isolated)
            return;
        QThread::msleep(100);
    }
    throw std::runtime_error("node did not change its state in time");
}

void Cluster::ensureAllRunning() {
    script({QStringLiteral("start"), clusterDir()});
}

} // namespace varnok::test
