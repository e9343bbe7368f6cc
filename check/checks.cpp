/*
 * Runs the installation checks and records each outcome as a line in a Report. runChecks builds a
 * Checker. Its run reads connection settings from the configuration file above the program
 * directory, connects, and then probes the server: listed nodes, cluster state, version, character
 * set, sql_mode, four tables, the company register, rights, change history, indexes, cluster needs
 * and the binary log. The caption, template and write checks run whether or not a connection
 * exists. The Checker keeps the connection, the file's encoding and the cluster state between
 * steps, so later steps depend on the order run calls them in.
 */
#include "check/checks.h"

#include "app/configuration.h"
#include "app/readaccess.h"
#include "common/codepage.h"
#include "common/error.h"
#include "printing/templatexml.h"
#include "records/connection.h"
#include "records/history.h"
#include "records/hostlist.h"
#include "texts/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <map>
#include <unistd.h>

namespace varnok::check {

namespace {

// The tables checked for presence, engine and required columns, and on a cluster for InnoDB and a
// primary key. Their order here is the order of their report lines.
const QStringList kTables = {QStringLiteral("zadost_kredit"), QStringLiteral("adresar"),
                             QStringLiteral("adresarbor"), QStringLiteral("dealertopc")};

// Zero-padded two-digit row number; for example, 7 gives 07 and 19 gives 19.
QString nn(int row) {
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

// The company columns copied from the register. requiredColumns and the SELECT and INSERT probes
// in rights share this list, so a probe touches the same columns the table check demands.
QStringList companyColumns() {
    return {QStringLiteral("nazevpodni"), QStringLiteral("ulicecislo"), QStringLiteral("posta"),
            QStringLiteral("psc"),        QStringLiteral("kod_platce"), QStringLiteral("partner"),
            QStringLiteral("dealer"),     QStringLiteral("telefon"),    QStringLiteral("emailobj")};
}

// Server values arrive in cp1250, the set chosen by the first statement of connect and of each
// node probe, and are decoded back to text here.
QString text(const QByteArray &value) {
    return cp1250::decode(value);
}

// The first column of the first row, "" when there is none.
QString scalar(ZConnection &c, const QString &sql) {
    // An empty result, or a first row with no columns, gives an empty string. version and
    // companies then read it as zero.
    const ResultSet r = c.run(sql);
    return r.rows.empty() || r.rows.front().empty() ? QString() : text(r.rows.front().front());
}

// A value as a literal between single quotes: the check's statements must
// also run on a server whose sql_mode reads double quotes as names.
QString literal(ZConnection &c, const QString &value) {
    return u'\'' + c.escape(value) + u'\'';
}

// Advice appended to many failure lines: the first points to the account script, the second to
// running the upgrade script.
const QString kAccountSql = QStringLiteral("skript account.sql (příručka, část Pro správce)");
const QString kUpgradeSql =
    QStringLiteral("spusťte upgrade.sql v databázi programu (příručka, část Pro správce)");

// Holds the report it appends to and the single connection all server checks share. runChecks
// builds it, runs it once and drops it.
class Checker {
public:
    Checker(Report &r, const QString &programDir, const QString &programName)
        : m_report(r), m_programDir(programDir), m_programName(programName) {
        m_connection.AdaptSession = false;
    }

    // Order matters. readConfiguration fills m_connection before connect uses it. clusterNode sets
    // m_node and m_cluster before indexes and cluster read them. table runs before rights, whose
    // failures refer back to the table lines. Without settings or a connection, one failure line
    // stands for every server check.
    void run() {
        if (readConfiguration() && connect()) {
            nodes();
            m_cluster = clusterNode();
            version();
            characterSet();
            sqlMode();
            for (const QString &t : kTables)
                table(t);
            companies();
            rights();
            changeHistory();
            indexes();
            if (m_cluster)
                cluster();
            binaryLog();
        } else {
            m_report.fail(QStringLiteral("Databáze: ostatní kontroly serveru nelze provést "
                                         "bez spojení."));
        }
        captionFile();
        templateFile();
        directory();
    }

private:
    // The account the server matched, as GRANT names it.
    QString account() {
        const QString user = scalar(m_connection, QStringLiteral("select current_user()"));
        const qsizetype at = user.lastIndexOf(u'@');
        return QStringLiteral("'%1'@'%2'").arg(user.left(at), user.mid(at + 1));
    }
    // The server the program reaches: the one connected to, or before
    // that the servers of IP= in the order they are tried.
    QString server() const {
        // Before a connection exists, this lists every configured address; for example, two
        // servers give both texts joined by a comma.
        if (m_connection.connected())
            return m_connection.server().text();
        QStringList texts;
        for (const ServerAddress &a : addresses())
            texts << a.text();
        return texts.join(QStringLiteral(", "));
    }
    std::vector<ServerAddress> addresses() const {
        // A setting that serverAddresses rejects gives an empty list. server() then shows an empty
        // string, and nodes() checks nothing.
        try {
            return serverAddresses(m_connection.HostName, m_connection.Port);
        } catch (const Error &) {
            return {};
        }
    }

    // Each server of a list, in the order the program tries them: whether
    // it answers and, for a cluster node, whether it takes statements.
    void nodes() {
        const std::vector<ServerAddress> list = addresses();
        // With a single address there is no list to walk; that server shows up through connect and
        // the cluster lines.
        if (list.size() < 2)
            return;
        int order = 0;
        for (const ServerAddress &a : list) {
            ++order;
            // Each listed server gets its own connection with the main connection's user, password
            // and database, so it is judged alone. The five-second timeout keeps an unreachable
            // node from stalling the check.
            ZConnection node;
            node.AdaptSession = false;
            node.HostName = a.host;
            node.Port = int(a.port);
            node.User = m_connection.User;
            node.Password = m_connection.Password;
            node.Database = m_connection.Database;
            node.TimeoutSeconds = 5;
            const QString name =
                QStringLiteral("Server %1 ze seznamu IP (%2)").arg(order).arg(a.text());
            try {
                // This is the same first statement connect sends. If it fails, the node is
                // reported as not answering and its state is never queried.
                node.run(QStringLiteral("set names cp1250"));
            } catch (const Error &e) {
                m_report.fail(QStringLiteral("%1: neodpovídá (%2). Program ho při připojení "
                                             "přeskočí a použije další server ze seznamu. Co "
                                             "dělat: server (uzel) spusťte, nebo ho ze seznamu "
                                             "IP ve varnok05.ini odeberte.")
                                  .arg(name, e.message()));
                continue;
            }
            // There are three outcomes: a standalone server, a usable cluster node, or a node that
            // fails usable() and would be skipped.
            const NodeState st = nodeState(node);
            if (!st.cluster)
                m_report.pass(QStringLiteral("%1: odpovídá (samostatný server, ne uzel "
                                             "clusteru)")
                                  .arg(name));
            else if (st.usable())
                m_report.pass(QStringLiteral("%1: odpovídá, uzel clusteru %2, stav %3, "
                                             "připraven")
                                  .arg(name, st.status, st.state));
            else
                m_report.fail(QStringLiteral("%1: odpovídá, ale uzel není připraven přijímat "
                                             "příkazy (komponenta %2, stav %3, wsrep_ready %4); "
                                             "program ho přeskočí. Co dělat: zkontrolujte, zda "
                                             "uzel vidí ostatní uzly clusteru (síť, porty 4567, "
                                             "4568, 4444) a jeho log.")
                                  .arg(name, st.status, st.state, st.ready));
        }
    }

    // The node's Galera status texts as the server reports them. size stays text here and is
    // converted only in cluster().
    struct NodeState {
        bool cluster = false;
        QString size, status, state, ready;
        // All three must hold: primary component, ready ON and local state Synced. Any other
        // combination counts as not ready.
        bool usable() const {
            return status == QLatin1String("Primary") && ready == QLatin1String("ON") &&
                   state == QLatin1String("Synced");
        }
    };

    // wsrep_on and the node's status; a server without Galera says so by
    // not knowing the variable.
    static NodeState nodeState(ZConnection &c) {
        // One statement reads wsrep_on and four status values through scalar subqueries, so the
        // answer is a single row of five columns.
        NodeState st;
        ResultSet r;
        try {
            r = c.run(QStringLiteral(
                "select @@global.wsrep_on, (select variable_value from "
                "information_schema.global_status where variable_name = 'wsrep_cluster_size'), "
                "(select variable_value from information_schema.global_status where "
                "variable_name = 'wsrep_cluster_status'), (select variable_value from "
                "information_schema.global_status where variable_name = "
                "'wsrep_local_state_comment'), (select variable_value from "
                "information_schema.global_status where variable_name = 'wsrep_ready')"));
        } catch (const SqlError &e) {
            // Error 1193 means the server does not know wsrep_on, so the default state with
            // cluster false is returned. Any other SQL error propagates to the caller.
            if (e.code() != 1193)
                throw;
            return st;
        }
        // An empty or short row also leaves cluster false.
        if (r.rows.empty() || r.rows.front().size() < 5)
            return st;
        const auto &row = r.rows.front();
        const QString on = text(row.at(0)).toUpper();
        // wsrep_on may read as 1 or ON. After upper-casing, on or 1 marks a cluster; OFF or 0 does
        // not.
        st.cluster = on == QLatin1String("1") || on == QLatin1String("ON");
        st.size = text(row.at(1));
        st.status = text(row.at(2));
        st.state = text(row.at(3));
        st.ready = text(row.at(4));
        return st;
    }

    // Stores the connected node's state in m_node for cluster() and returns whether it is a
    // cluster node. run keeps that answer in m_cluster.
    bool clusterNode() {
        m_node = nodeState(m_connection);
        return m_node.cluster;
    }

    // What a Galera cluster needs beyond one server: a working primary
    // component of at least three nodes, InnoDB and a primary key on every
    // table (Galera replicates nothing else reliably), and the unique key
    // that keeps two nodes from generating the same application twice.
    void cluster() {
        // A non-numeric size converts to 0. For example, a usable node with size 2 fails with the
        // at-least-three advice, and one with size 3 passes.
        const int size = m_node.size.toInt();
        if (m_node.usable() && size >= 3)
            m_report.pass(QStringLiteral("Cluster Galera: %1 uzly, komponenta %2, uzel %3 je "
                                         "%4 a připraven")
                              .arg(m_node.size, m_node.status, server(), m_node.state));
        else if (m_node.usable())
            m_report.fail(QStringLiteral("Cluster Galera: jen %1 uzly (uzel %2 je %3 a "
                                         "připraven). Při výpadku jednoho uzlu ztratí zbytek "
                                         "většinu a přestane přijímat příkazy. Co dělat: "
                                         "spusťte chybějící uzly; cluster má mít aspoň tři.")
                              .arg(m_node.size, server(), m_node.state));
        else
            m_report.fail(
                QStringLiteral("Cluster Galera: uzel %1 není připraven (komponenta "
                               "%2, stav %3, wsrep_ready %4, uzlů %5). Co dělat: "
                               "zkontrolujte log uzlu a spojení mezi uzly.")
                    .arg(server(), m_node.status, m_node.state, m_node.ready, m_node.size));
        QStringList notInnoDb, noPrimaryKey;
        for (const QString &t : kTables) {
            // The third column counts statistics rows of the PRIMARY index, one per key column.
            // Any value above zero means a primary key exists; a two-column key gives 2.
            const ResultSet r = m_connection.run(
                QStringLiteral("select t.engine, t.table_type, (select count(*) from "
                               "information_schema.statistics s where s.table_schema = "
                               "t.table_schema and s.table_name = t.table_name and s.index_name "
                               "= 'PRIMARY') from information_schema.tables t where "
                               "t.table_schema = database() and t.table_name = ") +
                literal(m_connection, t));
            if (r.rows.empty())
                continue; // reported as missing above
            const auto &row = r.rows.front();
            // Views have no engine or index of their own, so they are left out of both lists.
            if (text(row.at(1)) == QLatin1String("VIEW"))
                continue;
            // The engine is compared without case, so innodb also passes.
            if (text(row.at(0)).compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0)
                notInnoDb << QStringLiteral("%1 (%2)").arg(t, text(row.at(0)));
            // Read from the indexes: the constraints' view shows an account
            // with table rights alone no primary key at all.
            if (text(row.at(2)).toInt() == 0)
                noPrimaryKey << t;
        }
        // Each list yields one line: a pass when empty, otherwise one failure that names every
        // offending table.
        if (notInnoDb.isEmpty())
            m_report.pass(QStringLiteral("Cluster: všechny tabulky programu jsou InnoDB"));
        else
            m_report.fail(QStringLiteral("Cluster: tabulky %1 nejsou InnoDB, cluster je mezi "
                                         "uzly nepřenáší. Co dělat: %2.")
                              .arg(notInnoDb.join(QStringLiteral(", ")), kUpgradeSql));
        if (noPrimaryKey.isEmpty())
            m_report.pass(QStringLiteral("Cluster: všechny tabulky programu mají primární klíč"));
        else
            m_report.fail(QStringLiteral("Cluster: tabulky %1 nemají primární klíč; cluster "
                                         "bez něj změny řádků nepřenáší spolehlivě. Co dělat: "
                                         "přidejte primární klíč (ALTER TABLE ... ADD PRIMARY "
                                         "KEY), u adresarbor a adresar na sloupec ico, je-li "
                                         "jedinečný.")
                              .arg(noPrimaryKey.join(QStringLiteral(", "))));
    }

    // m_programDir must end with a separator. The file is looked for one level up; for example,
    // /opt/x/bin/ plus ../varnok05.ini cleans to /opt/x/varnok05.ini.
    bool readConfiguration() {
        const QString path = QDir::cleanPath(m_programDir + QStringLiteral("../varnok05.ini"));
        const QString shown = QDir::toNativeSeparators(path);
        // A dangling symlink gets past this test, since exists is false but isSymLink is true.
        // Reading it then fails below with the reader's own message.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            m_report.fail(
                QStringLiteral("Konfigurace: soubor %1 neexistuje, program by se připojoval k "
                               "vestavěnému serveru %2. Zkopírujte do něj varnok05.ini.example "
                               "a vyplňte IP, SQLport, Database, User a Password.")
                    .arg(shown, QString::fromLatin1(ZConnection::kDefaultHost)));
            return false;
        }
        try {
            // Fills m_connection from the file. On a read error this step fails, and run skips
            // every server check.
            readConnectionSettings(path, m_connection);
        } catch (const Error &e) {
            m_report.fail(QStringLiteral("Konfigurace %1: %2").arg(shown, e.message()));
            return false;
        }
        // Detected before connecting so that connectAdvice can blame a denied non-ASCII password
        // on the file's encoding.
        m_utf8Configuration = savedAsUtf8(path);
        if (m_utf8Configuration) {
            // The connection is still tried: its line says what the
            // changed letters did to the password.
            m_report.fail(
                QStringLiteral("Konfigurace: soubor %1 je uložen v kódování UTF-8, program jej "
                               "čte ve Windows-1250: hodnoty s diakritikou (heslo, jméno) se "
                               "změní. Co dělat: převeďte jej příkazem iconv -f UTF-8 -t "
                               "WINDOWS-1250 -o /tmp/varnok05.ini %1 && cat /tmp/varnok05.ini > "
                               "%1 (zachová vlastníka i práva souboru).")
                    .arg(shown));
            // Returns true without a pass line. The UTF-8 failure stands for the configuration,
            // and connect still runs.
            return true;
        }
        m_report.pass(QStringLiteral("Konfigurace: %1 (server %2, databáze %3, uživatel %4)")
                          .arg(shown, server(), m_connection.Database, m_connection.User));
        return true;
    }

    // The first statement opens the connection and switches it to cp1250, which every later check
    // relies on.
    bool connect() {
        try {
            m_connection.run(QStringLiteral("set names cp1250"));
            return true;
        } catch (const SqlError &e) {
            // SQL errors carry a code that selects the advice. Any other Error is reported with
            // its message alone.
            m_report.fail(QStringLiteral("Spojení se serverem %1 (databáze %2, uživatel %3): %4 "
                                         "Co dělat: %5")
                              .arg(server(), m_connection.Database, m_connection.User,
                                   // The server's own text, on the message's last line: the
                                   // clerk's sentence before it would repeat the advice.
                                   e.message().section(u'\n', -1), connectAdvice(e.code())));
            return false;
        } catch (const Error &e) {
            m_report.fail(QStringLiteral("Spojení se serverem %1: %2").arg(server(), e.message()));
            return false;
        }
    }

    // Advice keyed by the error code of the failed connection. Any code not listed gets only a
    // pointer to the message.
    QString connectAdvice(int code) const {
        switch (code) {
        case 2005: // CR_UNKNOWN_HOST
            return QStringLiteral("opravte IP ve varnok05.ini (jméno serveru neznámé).");
        case 2002: // CR_CONNECTION_ERROR
        case 2003: // CR_CONN_HOST_ERROR
            return QStringLiteral(
                "server neodpovídá. Nejdřív ověřte na serveru, že databázový server běží "
                "(systemctl status mariadb), a případně jej spusťte (systemctl start mariadb). "
                "Běží-li, nenaslouchá na síti: v konfiguraci serveru (např. "
                "/etc/mysql/mariadb.conf.d/50-server.cnf) nastavte bind-address na adresu "
                "serveru nebo 0.0.0.0 a port (port = 3306), server restartujte a port povolte "
                "ve firewallu; SQLport ve varnok05.ini musí být týž.");
        case 1045: { // ER_ACCESS_DENIED_ERROR
            QString advice =
                QStringLiteral(
                    "uživatel, heslo nebo síť účtu (část za @) neodpovídá. Účet založte %1 s @sit "
                    "pro síť, ze které se referenti připojují.")
                    .arg(kAccountSql);
            // The password counts as ASCII only when every character is below 0x80.
            bool ascii = true;
            for (QChar ch : m_connection.Password)
                ascii = ascii && ch.unicode() < 0x80;
            // With a non-ASCII password and a UTF-8 file, the file itself alters the password
            // before it is sent, so this replaces the general advice entirely.
            if (!ascii && m_utf8Configuration)
                return QStringLiteral("heslo obsahuje diakritiku a soubor varnok05.ini je uložen v "
                                      "UTF-8 (viz řádek Konfigurace výše): program proto posílá "
                                      "jiné heslo. Převeďte soubor do Windows-1250.");
            // With a non-ASCII password in a correctly encoded file, the general advice is kept
            // and a note about how the account's stored password may differ is appended.
            if (!ascii)
                advice += QStringLiteral(
                    " Heslo obsahuje znaky s diakritikou: program je posílá v kódování "
                    "Windows-1250, účet založený z klienta v UTF-8 příkazem IDENTIFIED BY má "
                    "heslo uložené jinak. Nastavte heslo skriptem account.sql (ukládá je ve "
                    "Windows-1250), nebo zvolte heslo bez diakritiky.");
            return advice;
        }
        case 1044: // ER_DBACCESS_DENIED_ERROR
            return QStringLiteral("účet nemá práva k databázi %1: %2.")
                .arg(m_connection.Database, kAccountSql);
        case 1049: // ER_BAD_DB_ERROR
            return QStringLiteral("databáze %1 neexistuje: založte ji (CREATE DATABASE %1 "
                                  "CHARACTER SET utf8mb4 COLLATE utf8mb4_czech_ci) a tabulky "
                                  "skriptem create.sql, nebo opravte Database ve varnok05.ini.")
                .arg(m_connection.Database);
        default:
            return QStringLiteral("viz text chyby výše.");
        }
    }

    void version() {
        const QString v = scalar(m_connection, QStringLiteral("select version()"));
        // The major number is the text before the first dot; for example, 10.11.6-MariaDB gives 10
        // and kind MariaDB. An empty or unparsable version gives 0 and fails.
        const int major = v.section(u'.', 0, 0).toInt();
        const QString kind = v.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive)
                                 ? QStringLiteral("MariaDB")
                                 : QStringLiteral("MySQL");
        if (major >= 5)
            m_report.pass(QStringLiteral("Server %1: %2 %3").arg(server(), kind, v));
        else
            m_report.fail(QStringLiteral("Server %1: verze %2 je příliš stará, program potřebuje "
                                         "MySQL 5 nebo MariaDB.")
                              .arg(server(), v));
    }

    void characterSet() {
        // A sentence full of Czech accented letters, sent as a literal and read back. Equality
        // shows it passed unchanged through the connection's character set.
        const QString probe = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
        const ResultSet r = m_connection.run(
            QStringLiteral("select @@character_set_client, @@character_set_connection, "
                           "@@character_set_results, ") +
            literal(m_connection, probe) +
            QStringLiteral(", (select default_character_set_name from "
                           "information_schema.schemata where schema_name = database())"));
        // A select without FROM returns exactly one row, so front() has a row to read.
        const auto &row = r.rows.front();
        // All three session character-set variables must read cp1250 and the probe must come back
        // unchanged. The database's default set is only reported.
        const bool sets = text(row.at(0)) == QLatin1String("cp1250") &&
                          text(row.at(1)) == QLatin1String("cp1250") &&
                          text(row.at(2)) == QLatin1String("cp1250");
        const bool roundTrip = text(row.at(3)) == probe;
        if (sets && roundTrip)
            m_report.pass(QStringLiteral("Spojení a znaková sada: cp1250, česká písmena projdou "
                                         "beze změny (databáze má výchozí sadu %1)")
                              .arg(text(row.at(4))));
        else
            m_report.fail(
                QStringLiteral("Znaková sada spojení: %1/%2/%3 místo cp1250, text se "
                               "mění (\"%4\"). Co dělat: server musí znát znakovou "
                               "sadu cp1250 (MariaDB a MySQL ji mají vestavěnou); "
                               "zkontrolujte character-set-client-handshake a "
                               "init_connect v konfiguraci serveru.")
                    .arg(text(row.at(0)), text(row.at(1)), text(row.at(2)), text(row.at(3))));
    }

    void sqlMode() {
        const QString mode = scalar(m_connection, QStringLiteral("select @@session.sql_mode"));
        // Upper-casing and splitting at commas matches the ANSI_QUOTES token exactly, wherever it
        // stands in the list.
        if (mode.toUpper().split(u',').contains(QStringLiteral("ANSI_QUOTES")))
            m_report.fail(QStringLiteral("sql_mode obsahuje ANSI_QUOTES (%1): program píše texty "
                                         "do uvozovek a žádný jeho příkaz by neprošel. Co dělat: "
                                         "odeberte ANSI_QUOTES (i ANSI) ze sql_mode v konfiguraci "
                                         "serveru ([mysqld] sql_mode = ...) a server restartujte.")
                              .arg(mode));
        else
            m_report.pass(QStringLiteral("sql_mode bez ANSI_QUOTES (%1)")
                              .arg(mode.isEmpty() ? QStringLiteral("prázdný") : mode));
    }

    void table(const QString &name) {
        const ResultSet t = m_connection.run(
            QStringLiteral("select engine, table_type from information_schema.tables where "
                           "table_schema = database() and table_name = ") +
            literal(m_connection, name));
        // information_schema lists only tables the account has some right on, so no row means the
        // table is missing or no right exists. The check stops there.
        if (t.rows.empty()) {
            m_report.fail(
                QStringLiteral("Tabulka %1: chybí, nebo k ní účet nemá žádné právo. Co dělat: "
                               "založte ji skriptem create.sql, práva dá %2.")
                    .arg(name, kAccountSql));
            return;
        }
        const ResultSet cols = m_connection.run(
            QStringLiteral("select column_name from information_schema.columns where "
                           "table_schema = database() and table_name = ") +
            literal(m_connection, name));
        // Server column names are lower-cased before the lookup, and requiredColumns lists its
        // names in lower case, so a difference in case never counts as missing.
        QSet<QString> present;
        for (const auto &row : cols.rows)
            present.insert(text(row.at(0)).toLower());
        QStringList missing;
        const QStringList required = requiredColumns(name);
        for (const QString &c : required)
            if (!present.contains(c))
                missing << c;
        const QString engine = text(t.rows.front().at(0));
        const bool view = text(t.rows.front().at(1)) == QLatin1String("VIEW");
        QStringList problems;
        // Views are exempt from the InnoDB demand. All problems are collected so that one table
        // gets a single line.
        if (!view && engine.compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0)
            problems << QStringLiteral("úložiště %1 místo InnoDB (bez transakcí: „rollback“ nic "
                                       "nevrátí a nepovedené generování nechá půl věty); %2")
                            .arg(engine, kUpgradeSql);
        if (!missing.isEmpty())
            problems << QStringLiteral("chybí sloupce, které program používá: %1 (nebo k nim "
                                       "účet nemá právo)")
                            .arg(missing.join(QStringLiteral(", ")));
        // The pass line gives the number of required columns; for adresar that is 11.
        if (problems.isEmpty())
            m_report.pass(QStringLiteral("Tabulka %1: %2, všech %3 sloupců, které program "
                                         "používá")
                              .arg(name, view ? QStringLiteral("pohled") : engine)
                              .arg(required.size()));
        else
            m_report.fail(
                QStringLiteral("Tabulka %1: %2.").arg(name, problems.join(QStringLiteral("; "))));
    }

    // A right is tried with a statement of the program's kind that touches
    // no row.
    void right(const QString &what, const QString &grant, const QStringList &statements) {
        // Statements run in order and stop at the first error, so when the temporary-table create
        // fails, its final drop is never run.
        try {
            for (const QString &s : statements)
                m_connection.run(s);
            m_report.pass(QStringLiteral("Právo %1").arg(what));
        } catch (const SqlError &e) {
            const int code = e.code();
            // Only these four codes count as a denied right and get the granting statement. Every
            // other code gets a pointer back to the table lines.
            if (code != 1142 && code != 1143 && code != 1044 && code != 1227) {
                // A missing table or column, reported above: not a right.
                m_report.fail(QStringLiteral("Právo %1 nelze ověřit (%2); nejdřív opravte "
                                             "tabulky podle řádků výše.")
                                  .arg(what, e.message()));
                return;
            }
            QString message = e.message();
            // The program's own message names the right; its advice is
            // replaced by the statement that grants it.
            const qsizetype cut = message.indexOf(QStringLiteral("(SQL chyba: "));
            // Keeps the text after the 12-character marker and drops the trailing parenthesis; for
            // example, x (SQL chyba: denied) becomes denied. Without that form, a leading
            // 11-character marker is cut instead.
            if (cut >= 0)
                message = message.mid(cut + 12).chopped(1);
            else if (message.startsWith(QLatin1String("SQL chyba: ")))
                message = message.mid(11);
            m_report.fail(QStringLiteral("Právo %1 chybí (%2). Co dělat: %3, nebo jako "
                                         "správce: %4")
                              .arg(what, message, kAccountSql, grant));
        }
    }

    // Each probe reads or changes no row, because of limit 0 or where 1 = 0, yet still needs the
    // right it tests. The suggested GRANT names the database in backticks and the account
    // current_user() reports.
    void rights() {
        const QString db = u'`' + m_connection.Database + u'`';
        const QString to = QStringLiteral(" TO ") + account();
        const QString company = companyColumns().join(QStringLiteral(", "));
        right(QStringLiteral("SELECT na zadost_kredit"),
              QStringLiteral("GRANT SELECT ON %1.zadost_kredit").arg(db) + to,
              {QStringLiteral("select * from zadost_kredit limit 0")});
        right(QStringLiteral("SELECT na adresar"),
              QStringLiteral("GRANT SELECT ON %1.adresar").arg(db) + to,
              {QStringLiteral("select ico, kodpar, ") + company +
               QStringLiteral(" from adresar limit 0")});
        right(QStringLiteral("SELECT na dealertopc"),
              QStringLiteral("GRANT SELECT ON %1.dealertopc").arg(db) + to,
              {QStringLiteral("select dealer, jmeno from dealertopc limit 0")});
        // The insert probe selects from adresar, so a missing SELECT there fails it just as a
        // missing INSERT into zadost_kredit does.
        right(QStringLiteral("INSERT do zadost_kredit (generování žádosti)"),
              QStringLiteral("GRANT INSERT ON %1.zadost_kredit").arg(db) + to,
              {QStringLiteral("insert into zadost_kredit (ico, kod_par, ") + company +
               QStringLiteral(", rok) select ico, kodpar, ") + company +
               QStringLiteral(", 0 from adresar where 1 = 0")});
        right(QStringLiteral("UPDATE na zadost_kredit (uložení)"),
              QStringLiteral("GRANT UPDATE ON %1.zadost_kredit").arg(db) + to,
              {QStringLiteral("update zadost_kredit set ico = ico where 1 = 0")});
        right(QStringLiteral("DELETE na zadost_kredit (nepovedené generování na "
                             "netransakčních tabulkách)"),
              QStringLiteral("GRANT DELETE ON %1.zadost_kredit").arg(db) + to,
              {QStringLiteral("delete from zadost_kredit where 1 = 0")});
        // The probe's WHERE reads ico, and the suggested grant gives SELECT on ico and kreditnavi
        // together with UPDATE on kreditnavi alone.
        right(QStringLiteral("UPDATE na sloupci kreditnavi tabulky adresarbor (údaje pro "
                             "objednávky)"),
              QStringLiteral("GRANT SELECT (ico, kreditnavi), UPDATE (kreditnavi) ON "
                             "%1.adresarbor")
                      .arg(db) +
                  to,
              {QStringLiteral("update adresarbor set kreditnavi = 0 where ico = '' and 1 = 0")});
        // The table is dropped first in case an earlier run left it behind, then created empty
        // from zadost_kredit, then dropped again.
        right(QStringLiteral("CREATE TEMPORARY TABLES (generování žádosti)"),
              QStringLiteral("GRANT CREATE TEMPORARY TABLES ON %1.*").arg(db) + to,
              {QStringLiteral("drop temporary table if exists _zadost_kredit_kontrola"),
               QStringLiteral("create temporary table _zadost_kredit_kontrola select id, ico, "
                              "rok from zadost_kredit limit 0"),
               QStringLiteral("drop temporary table if exists _zadost_kredit_kontrola")});
    }

    // The change history: a database without it works, but keeps no
    // record of who changed what.
    void changeHistory() {
        // Without any history, the step ends after one failure line whose advice text comes from
        // the history module.
        if (!history::kept(m_connection)) {
            m_report.fail(QStringLiteral("Historie změn: tato databáze historii změn nevede. ") +
                          history::noHistoryAdvice());
            return;
        }
        const QString db = u'`' + m_connection.Database + u'`';
        right(QStringLiteral("SELECT a INSERT na zadost_kredit_historie (historie změn)"),
              QStringLiteral("GRANT SELECT, INSERT ON %1.zadost_kredit_historie TO ").arg(db) +
                  account(),
              {QStringLiteral("select * from zadost_kredit_historie limit 0"),
               QStringLiteral("insert into zadost_kredit_historie (zadost_id, kdy, ucet, pocitac, "
                              "druh, sloupec) select id, now(3), '', '', '', '' from "
                              "zadost_kredit where 1 = 0")});
        // Without the last changes the program works, and the company
        // chooser looks each application's newest entry up in the history.
        if (!history::lastChangeKept(m_connection)) {
            m_report.advise(QStringLiteral("Poslední změny žádostí (zadost_kredit_posledni_zmena) "
                                           "chybějí nebo k nim účet nemá právo: výběr firmy je "
                                           "hledá v historii změn, s velkou historií pomaleji. "
                                           "Co dělat: %1, pak account.sql.")
                                .arg(kUpgradeSql));
            return;
        }
        // The insert probe includes on duplicate key update, so it also needs UPDATE on the table,
        // as the suggested grant names.
        right(QStringLiteral("SELECT, INSERT a UPDATE na zadost_kredit_posledni_zmena (poslední "
                             "změny)"),
              QStringLiteral("GRANT SELECT, INSERT, UPDATE ON %1.zadost_kredit_posledni_zmena TO ")
                      .arg(db) +
                  account(),
              {QStringLiteral("select * from zadost_kredit_posledni_zmena limit 0"),
               QStringLiteral("insert into zadost_kredit_posledni_zmena (zadost_id, kdy, ucet, "
                              "pocitac) select id, now(3), '', '' from zadost_kredit where 1 = 0 "
                              "on duplicate key update kdy = values(kdy)")});
    }

    void indexes() {
        // Per index of zadost_kredit: uniqueness and its columns in order.
        const ResultSet r = m_connection.run(QStringLiteral(
            "select index_name, non_unique, seq_in_index, lower(column_name) from "
            "information_schema.statistics where table_schema = database() and table_name = "
            "'zadost_kredit' order by index_name, seq_in_index"));
        struct Index {
            bool unique = false;
            QStringList columns;
        };
        std::map<QString, Index> byName;
        for (const auto &row : r.rows) {
            Index &i = byName[text(row.at(0))];
            // non_unique 0 marks a unique index; every row of the same index sets the same value.
            i.unique = text(row.at(1)) == QLatin1String("0");
            i.columns << text(row.at(3));
        }
        // year is set by any index led by rok. lookup is set by any index whose first two columns
        // are ico and rok in either order. unique is set by a unique index of exactly those two
        // columns. A unique (rok, ico) sets all three; a plain (ico) sets none, since its second
        // slot is empty.
        bool year = false, lookup = false, unique = false;
        const QSet<QString> pair{QStringLiteral("ico"), QStringLiteral("rok")};
        for (const auto &[name, i] : byName) {
            year = year || i.columns.value(0) == QLatin1String("rok");
            const QSet<QString> firstTwo{i.columns.value(0), i.columns.value(1)};
            lookup = lookup || firstTwo == pair;
            unique = unique || (i.unique && i.columns.size() == 2 && firstTwo == pair);
        }
        // Turns a condition into a pass, or into a failure saying what is missing, why it is
        // needed, and pointing to the upgrade script.
        auto line = [this](bool ok, const QString &what, const QString &why) {
            if (ok)
                m_report.pass(what);
            else
                m_report.fail(
                    QStringLiteral("%1 chybí: %2. Co dělat: %3.").arg(what, why, kUpgradeSql));
        };
        line(year, QStringLiteral("Index zadost_kredit (rok)"),
             QStringLiteral("generování nové žádosti čte celý rok"));
        line(lookup, QStringLiteral("Index zadost_kredit (ico, rok)"),
             QStringLiteral("otevření žádosti hledá firmu a rok"));
        const QString uniqueKey = QStringLiteral("Jedinečný klíč zadost_kredit (ico, rok)");
        // Off a cluster, a missing unique key is only advice. On a cluster, or when the key
        // exists, it becomes a pass or a failure.
        if (!unique && !m_cluster)
            m_report.advise(QStringLiteral("%1 chybí: doporučuje se, dva referenti mohou "
                                           "současně vygenerovat tutéž žádost dvakrát "
                                           "(upgrade.sql vypíše žádosti zadané dvakrát, které je "
                                           "třeba nejdřív sloučit). Co dělat: %2.")
                                .arg(uniqueKey, kUpgradeSql));
        else
            line(
                unique, uniqueKey,
                QStringLiteral("na clusteru je povinný: zámek generování platí jen na jednom "
                               "uzlu, program proto bez klíče nové žádosti negeneruje (upgrade.sql "
                               "vypíše žádosti zadané dvakrát, které je třeba nejdřív sloučit)"));
    }

    void binaryLog() {
        const ResultSet r =
            m_connection.run(QStringLiteral("select @@global.log_bin, @@session.binlog_format"));
        const auto &row = r.rows.front();
        // log_bin reads 1 when on. Only the STATEMENT format fails; ROW and MIXED pass.
        const bool on = text(row.at(0)) == QLatin1String("1");
        const QString format = text(row.at(1)).toUpper();
        if (!on)
            m_report.pass(QStringLiteral("Binární log: vypnutý"));
        else if (format != QLatin1String("STATEMENT"))
            m_report.pass(QStringLiteral("Binární log: formát %1").arg(format));
        else
            m_report.fail(QStringLiteral(
                "Binární log ve formátu STATEMENT: server pak odmítá zápisy v READ COMMITTED, "
                "program zůstává v REPEATABLE READ a před otevřením jiného roku končí "
                "transakci. Co dělat: nastavte binlog_format = MIXED (nebo ROW) v [mysqld] a "
                "server restartujte."));
        // MySQL only; MariaDB has no such setting.
        try {
            const QString gtid =
                scalar(m_connection, QStringLiteral("select @@global.enforce_gtid_consistency"))
                    .toUpper();
            // Only ON or 1 adds a line, and it is informational. Error 1193, an unknown variable,
            // adds none; other SQL errors propagate.
            if (gtid == QLatin1String("ON") || gtid == QLatin1String("1"))
                m_report.pass(QStringLiteral(
                    "enforce_gtid_consistency: zapnuto. Server nepovoluje dočasné tabulky v "
                    "transakci, program proto generuje nový rok bez transakce a při chybě "
                    "vytvořenou větu smaže."));
        } catch (const SqlError &e) {
            if (e.code() != 1193)
                throw;
        }
    }

    // The chooser lists and the window opens only companies of the
    // register; an empty one means nothing can be opened or generated.
    void companies() {
        QString count;
        try {
            count = scalar(m_connection, QStringLiteral("select count(*) from adresar"));
        } catch (const SqlError &) {
            return; // a missing table or right has its own line
        }
        // A count of 0, or an empty result read as 0, fails. A query error has already left this
        // check silent.
        if (count.toLongLong() > 0)
            m_report.pass(QStringLiteral("Adresář firem: %1 firem").arg(count));
        else
            m_report.fail(QStringLiteral("Adresář firem (tabulka adresar) je prázdný: program "
                                         "nenajde žádnou firmu a žádost nevygeneruje. Co dělat: "
                                         "naplňte adresar, dealertopc a adresarbor z "
                                         "objednávkového systému (příručka, část Pro správce)."));
    }

    // A file the program reads from its directory: there and readable;
    // the reason and the remedy when not. Empty when it can be read.
    QString unreadable(const QString &path) const {
        // Reasons are tested in order: missing, a directory in its place, unreadable per
        // readAccessAdvice, then empty. The first that applies is returned.
        const QFileInfo info(path);
        if (!info.exists())
            return QStringLiteral("chybí");
        if (!info.isFile())
            return QStringLiteral("na jeho místě je adresář");
        // Checked before the size, so an empty file that cannot be read reports the access
        // problem.
        const QString advice = readAccessAdvice(path);
        if (!advice.isEmpty())
            return QStringLiteral("nelze přečíst: %1").arg(advice);
        if (info.size() == 0)
            return QStringLiteral("je prázdný");
        return {};
    }

    // The same restore advice closes the caption and template failures.
    static QString restoreAdvice() {
        return QStringLiteral("obnovte jej jako správce příkazem dpkg-reconfigure varnok05 "
                              "(vrátí původní soubor z balíčku)");
    }

    void captionFile() {
        // The file name is appended directly, so m_programDir must end with a separator.
        const QString path = m_programDir + QStringLiteral("texty.txt");
        const QString shown = QDir::toNativeSeparators(QDir::cleanPath(path));
        QString problem = unreadable(path);
        QStringList lines;
        if (problem.isEmpty()) {
            try {
                lines = readTextLines(path);
            } catch (const Error &e) {
                problem = e.message();
            }
        }
        if (problem.isEmpty()) {
            // Each line needs at least two semicolons, for a key, a Czech and a German field. The
            // first offender is reported by its 1-based number and stops the scan.
            for (int i = 0; i < lines.size() && problem.isEmpty(); ++i)
                if (lines.at(i).count(u';') < 2)
                    problem = QStringLiteral("řádek %1 nemá tvar klíč;česky;německy").arg(i + 1);
            // A file that reads as no lines at all is rejected as empty.
            if (lines.isEmpty())
                problem = QStringLiteral("je prázdný");
        }
        if (problem.isEmpty())
            m_report.pass(
                QStringLiteral("Soubor s popisky %1: %2 řádků").arg(shown).arg(lines.size()));
        else
            m_report.fail(QStringLiteral("Soubor s popisky %1 %2: okno by místo popisků ukázalo "
                                         "„Label1“ a tisk by nešel. Co dělat: %3.")
                              .arg(shown, problem, restoreAdvice()));
    }

    void templateFile() {
        const QString path = m_programDir + QStringLiteral("zadost.fr3");
        const QString shown = QDir::toNativeSeparators(QDir::cleanPath(path));
        QString problem = unreadable(path);
        int objects = 0;
        if (problem.isEmpty()) {
            try {
                // The template counts as usable only when its pages hold at least one object in
                // total. A load error becomes the problem text.
                const report::Template t = report::loadTemplate(path);
                for (const report::Page &p : t.pages)
                    objects += int(p.objects.size());
                if (objects == 0)
                    problem = QStringLiteral("neobsahuje nic k tisku");
            } catch (const Error &e) {
                problem = QStringLiteral("nelze načíst (%1)").arg(e.message());
            }
        }
        if (problem.isEmpty())
            m_report.pass(QStringLiteral("Tisková šablona %1: %2 objektů").arg(shown).arg(objects));
        else
            m_report.fail(QStringLiteral("Tisková šablona %1 %2: „tisk“ by nevytiskl žádost. Co "
                                         "dělat: %3.")
                              .arg(shown, problem, restoreAdvice()));
    }

    // The files the program writes beside itself: written in place, so each
    // must be writable by this user, or creatable in the directory.
    void directory() {
        const QString dir = QDir::toNativeSeparators(QDir::cleanPath(m_programDir));
        QStringList problems;
        // access() tests W_OK against the process's real user and group ids.
        auto writable = [](const QString &path) {
            return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
        };
        const bool dirWritable = writable(m_programDir);
        // The settings file takes the program name with an upper-case .INI suffix; the other two
        // names are fixed.
        for (const QString &name : {m_programName + QStringLiteral(".INI"),
                                    QStringLiteral("zadost.pdf"), QStringLiteral("zadost.fr3")}) {
            const QString path = m_programDir + name;
            const QFileInfo info(path);
            // An existing file must itself be writable. A missing one only needs a writable
            // directory, so a missing zadost.pdf passes when the directory can be written.
            if (info.exists() ? !writable(path) : !dirWritable)
                problems << (info.exists() ? QStringLiteral("%1 nelze přepsat").arg(name)
                                           : QStringLiteral("%1 chybí a adresář nedovolí jej "
                                                            "založit")
                                                 .arg(name));
        }
        const QString pdf = m_programDir + QStringLiteral("pdf");
        // The pdf subdirectory follows the same rule: if it is a directory it must be writable,
        // otherwise the program directory must be.
        if (QFileInfo(pdf).isDir() ? !writable(pdf) : !dirWritable)
            problems << QStringLiteral("do adresáře pdf nelze zapisovat");
        // The user name comes from the USER environment variable and is empty when that is unset.
        QString who = QStringLiteral("uživatel %1").arg(QString::fromLocal8Bit(qgetenv("USER")));
        // Under effective uid 0 the line names root and suggests rerunning the check as a clerk.
        if (::geteuid() == 0)
            who = QStringLiteral("root, který smí zapisovat všude; spusťte kontrolu i jako "
                                 "referent: runuser -u <referent> -- %1")
                      .arg(QDir::toNativeSeparators(
                          QDir::cleanPath(m_programDir + QStringLiteral("varnok05-kontrola"))));
        // One pass line covers every writable path; otherwise one failure lists every problem.
        if (problems.isEmpty())
            m_report.pass(QStringLiteral("Zápis do adresáře programu %1 (%2.INI, zadost.pdf, "
                                         "zadost.fr3, pdf/) – %3")
                              .arg(dir, m_programName, who));
        else
            m_report.fail(QStringLiteral("Zápis do adresáře programu %1 – %2: %3. Co dělat: "
                                         "přidejte uživatele do skupiny varnok05 (adduser "
                                         "<uživatel> varnok05, pak se musí odhlásit a znovu "
                                         "přihlásit); chybějící soubory obnoví "
                                         "dpkg-reconfigure varnok05.")
                              .arg(dir, who, problems.join(QStringLiteral(", "))));
    }

    // A configuration file saved as UTF-8 (its letters are read as
    // Windows-1250 and changed).
    static bool savedAsUtf8(const QString &path) {
        QFile f(path);
        // A file that cannot be opened counts as not UTF-8.
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = f.readAll();
        // A UTF-8 byte order mark decides at once.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            return true;
        bool high = false;
        for (char c : bytes)
            high = high || (static_cast<unsigned char>(c) & 0x80);
        // Pure ASCII reads the same in both encodings, so it is never flagged.
        if (!high)
            return false;
        // Otherwise the bytes count as UTF-8 only if they decode without error; a lone high byte
        // followed by ASCII is not a valid UTF-8 sequence.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(bytes);
        return !utf8.hasError();
    }

    Report &m_report;
    QString m_programDir, m_programName;
    // Set by readConfiguration and read by connectAdvice to explain a denied non-ASCII password.
    bool m_utf8Configuration = false;
    ZConnection m_connection;
    // Set in run from clusterNode. It decides whether cluster() runs and whether indexes treats a
    // missing unique key as advice or as a failure.
    bool m_cluster = false;
    // The connected server's cluster state, filled by clusterNode and read by cluster().
    NodeState m_node;
};

} // namespace

// Advice lines get an exclamation mark whatever ok holds; other lines get a tick or a cross.
QString Line::print() const {
    if (advice)
        return QStringLiteral("! ") + text;
    return (ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + text;
}

// True only when the report has at least one line and no line has ok false. An empty report counts
// as not OK.
bool Report::allOk() const {
    for (const Line &l : lines)
        if (!l.ok)
            return false;
    return !lines.empty();
}

// Lower-case column names the program uses, per table. An unknown table gives an empty list, which
// table() would pass with zero columns. For zadost_kredit the list has 198 names: 13 identity and
// company columns, 6 further ones, 22 sales, 2 sales totals, 135 row columns and 20 others.
QStringList requiredColumns(const QString &table) {
    if (table == QLatin1String("adresar"))
        return QStringList{QStringLiteral("ico"), QStringLiteral("kodpar")} + companyColumns();
    if (table == QLatin1String("dealertopc"))
        return {QStringLiteral("dealer"), QStringLiteral("jmeno")};
    if (table == QLatin1String("adresarbor"))
        return {QStringLiteral("ico"), QStringLiteral("kreditnavi")};
    if (table != QLatin1String("zadost_kredit"))
        return {};
    QStringList c{QStringLiteral("id"), QStringLiteral("ico"), QStringLiteral("rok"),
                  QStringLiteral("kod_par")};
    c += companyColumns();
    c << QStringLiteral("zem_puda_vlast") << QStringLiteral("zem_puda_najem")
      << QStringLiteral("zem_puda_celkem") << QStringLiteral("plateb_moralka")
      << QStringLiteral("financ_situace") << QStringLiteral("dosav_spoluprace");
    // Eleven sales rows, each with its previous-year twin; for example, prodej03 and prodej03_min.
    for (int i = 1; i <= 11; ++i)
        c << QStringLiteral("prodej") + nn(i) << QStringLiteral("prodej%1_min").arg(nn(i));
    c << QStringLiteral("prodejce") << QStringLiteral("prodejce_min");
    // The totalled families stop at row 19; yield and price go on to 20.
    for (int r = 1; r <= 20; ++r) {
        const QString n = nn(r);
        c << QStringLiteral("prod%1_nahe").arg(n) << QStringLiteral("prod%1_cena").arg(n);
        // Yield and price go on to row 20. The other five parts stop at row 19, the same 19 rows
        // that the calculation columns total.
        if (r <= 19)
            c << QStringLiteral("prod%1_hekt").arg(n) << QStringLiteral("prod%1_celk").arg(n)
              << QStringLiteral("prod%1_suma").arg(n) << QStringLiteral("plan%1_pv").arg(n)
              << QStringLiteral("plan") + n;
    }
    for (const char *name :
         {"prodce_hekt", "prodce_celk", "prodce_suma",    "plance_pv",  "plance",
          "zavazky",     "prodej",      "prodej_min",     "pohledavky", "nakup",
          "nakup_min",   "produkce",    "zadost",         "zadost_min", "zajisteni",
          "zajisteni2",  "kredit",      "pozn_zajisteni", "pozn_duvod", "priznani"})
        c << QString::fromLatin1(name);
    return c;
}

// Each call builds a fresh Checker with its own connection. The report keeps the lines in the
// order run produced them.
Report runChecks(const QString &programDir, const QString &programName) {
    Report report;
    Checker(report, programDir, programName).run();
    return report;
}

} // namespace varnok::check
