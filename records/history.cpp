#include "records/history.h"

#include "common/codepage.h"
#include "common/error.h"
#include "common/messages.h"
#include "records/query.h"

#include <QVariant>

#include <pwd.h>
#include <unistd.h>

namespace varnok::history {

const QString kTable = QStringLiteral("zadost_kredit_historie");
const QString kLastChangeTable = QStringLiteral("zadost_kredit_posledni_zmena");

namespace {

// The answer of the probe, kept on the connection object for its database.
const char *const kKeptProperty = "varnok05.history.kept";
const char *const kLastChangeProperty = "varnok05.history.lastChange";
const char *const kProbedProperty = "varnok05.history.database";

const QString kColumns = QStringLiteral(
    "(zadost_id, ico, rok, kdy, ucet, pocitac, druh, sloupec, stara, nova, vypocet)");

QString quoteIdentifier(const QString &name) {
    QString n = name;
    n.replace(u'`', QStringLiteral("``"));
    return u'`' + n + u'`';
}

QString text(ZConnection &c, const QString &value) {
    return u'\'' + c.escape(value) + u'\'';
}

// A value of the application's row as a literal.
QString literal(ZConnection &c, ZField &f) {
    if (f.isNull())
        return QStringLiteral("NULL");
    if (f.kind() == ZField::Kind::Integer)
        return QString::number(f.value().toLongLong());
    return text(c, f.kind() == ZField::Kind::Blob ? cp1250::decode(f.value().toByteArray())
                                                  : f.value().toString());
}

// "<id>, <ico>, <rok>, now(3), '<account>', '<machine>', '<kind>', " of
// every entry about q's application.
QString identity(ZQuery &q, Kind kind) {
    ZConnection &c = *q.connection();
    return QStringLiteral("%1, %2, %3, now(3), %4, %5, %6, ")
        .arg(literal(c, q.fieldByName(QStringLiteral("id"))),
             literal(c, q.fieldByName(QStringLiteral("ico"))),
             literal(c, q.fieldByName(QStringLiteral("rok"))), text(c, account()),
             text(c, machine()), text(c, kindName(kind)));
}

void execute(ZConnection &c, const QString &statement) {
    ZQuery q(&c);
    q.sql() << statement;
    q.execSQL();
}

// The entries of one change in one statement, then the application's last
// change from them: every entry of a statement has the same time, account
// and machine, so the first one (last_insert_id(), looked up by the
// primary key, which locks that one row only) stands for them all. An
// insert that added nothing leaves the last change as it was.
void insertEntries(ZConnection &c, const QString &statement) {
    execute(c, statement);
    if (c.affectedRows() == 0 || !lastChangeKept(c))
        return;
    execute(c, QStringLiteral("insert into %1 (zadost_id, kdy, ucet, pocitac) select zadost_id, "
                              "kdy, ucet, pocitac from %2 where id = last_insert_id() on "
                              "duplicate key update kdy = values(kdy), ucet = values(ucet), "
                              "pocitac = values(pocitac)")
                   .arg(kLastChangeTable, kTable));
}

QString systemAccount() {
    if (const passwd *pw = ::getpwuid(::geteuid()))
        if (pw->pw_name && *pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::geteuid());
}

QString systemMachine() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(name);
}

} // namespace

QString noHistoryAdvice() {
    return msg::text(msg::Id::NoHistoryAdvice);
}

QString account() {
    static const QString name = systemAccount().left(64);
    return name;
}

QString machine() {
    static const QString name = systemMachine().left(64);
    return name;
}

QString kindName(Kind kind) {
    switch (kind) {
    case Kind::Save:
        return QStringLiteral("ulozeni");
    case Kind::Merge:
        return QStringLiteral("slouceni");
    case Kind::Generation:
        return QStringLiteral("generovani");
    case Kind::OrderData:
        return QStringLiteral("objednavky");
    }
    return QString();
}

namespace {

// The server cannot answer the question at all (no information_schema, or
// no right to read it), as opposed to a failure of the session.
bool cannotAnswer(const SqlError &e) {
    switch (e.code()) {
    case 1044: // ER_DBACCESS_DENIED_ERROR
    case 1049: // ER_BAD_DB_ERROR
    case 1142: // ER_TABLEACCESS_DENIED_ERROR
    case 1146: // ER_NO_SUCH_TABLE
        return true;
    default:
        return false;
    }
}

} // namespace

void probe(ZConnection &c) {
    // A server that cannot answer keeps no history for this connection:
    // the program works as without the tables. Any other failure is the
    // caller's: the look runs inside a save or a generation, whose
    // transaction a lost connection or another node's commit may have
    // ended, and is asked again next time.
    bool found = false, lastChange = false;
    try {
        const ResultSet r =
            c.run(QStringLiteral("select lower(table_name) from information_schema.tables where "
                                 "table_schema = database() and table_name in ('%1', '%2')")
                      .arg(kTable, kLastChangeTable));
        for (const std::vector<QByteArray> &row : r.rows) {
            const QString name = QString::fromLatin1(row.at(0));
            found = found || name == kTable;
            lastChange = lastChange || name == kLastChangeTable;
        }
    } catch (const SqlError &e) {
        if (!cannotAnswer(e))
            throw;
    }
    c.setProperty(kKeptProperty, found);
    c.setProperty(kLastChangeProperty, found && lastChange);
    c.setProperty(kProbedProperty, c.Database);
}

namespace {

bool probed(ZConnection &c, const char *property) {
    if (c.property(kProbedProperty).toString() != c.Database || !c.property(property).isValid())
        probe(c);
    return c.property(property).toBool();
}

} // namespace

bool kept(ZConnection &c) {
    return probed(c, kKeptProperty);
}

bool lastChangeKept(ZConnection &c) {
    return probed(c, kLastChangeProperty);
}

void recordSave(ZQuery &q) {
    const std::vector<ZQuery::PostedColumn> posted = q.takePosted();
    ZConnection &c = *q.connection();
    if (posted.empty() || !kept(c))
        return;
    bool merged = false;
    for (bool b : q.changedByOthers())
        merged = merged || b;
    const QString head = identity(q, merged ? Kind::Merge : Kind::Save);
    // The new value is the server's: as it stored what the update sent.
    const QString from =
        QStringLiteral(" from %1 where %2)").arg(quoteIdentifier(q.table()), q.keyCondition());
    QStringList rows;
    for (const ZQuery::PostedColumn &p : posted) {
        const ZField &f = q.field(p.index);
        const QString column = quoteIdentifier(f.fieldName());
        const QString before =
            p.before.isNull() ? QStringLiteral("NULL") : text(c, cp1250::decode(p.before));
        rows << u'(' + head + text(c, f.fieldName()) + QStringLiteral(", ") + before +
                    QStringLiteral(", (select ") + column + from + QStringLiteral(", ") +
                    (p.typed ? u'0' : u'1') + u')';
    }
    insertEntries(c, QStringLiteral("insert into ") + kTable + u' ' + kColumns +
                         QStringLiteral(" values ") + rows.join(QStringLiteral(", ")));
}

void recordGeneration(ZQuery &q) {
    ZConnection &c = *q.connection();
    if (!q.active() || q.isEmpty() || !kept(c))
        return;
    // What the completion computed counts as computed; the rest was
    // copied, by the program all the same.
    std::vector<bool> computed(size_t(q.fieldCount()), false);
    for (const ZQuery::PostedColumn &p : q.takePosted())
        computed[size_t(p.index)] = true;
    const QString head = identity(q, Kind::Generation);
    const QString where =
        QStringLiteral(" from %1 where %2 and ").arg(quoteIdentifier(q.table()), q.keyCondition());
    QStringList parts;
    for (int i = 0; i < q.fieldCount(); ++i) {
        const ZField &f = q.field(i);
        if (f.info().primaryKey)
            continue;
        const QString column = quoteIdentifier(f.fieldName());
        parts << QStringLiteral("select ") + head + text(c, f.fieldName()) +
                     QStringLiteral(", NULL, ") + column + QStringLiteral(", ") +
                     (computed[size_t(i)] ? u'1' : u'0') + where + column +
                     QStringLiteral(" is not null");
    }
    if (!parts.isEmpty())
        insertEntries(c, QStringLiteral("insert into ") + kTable + u' ' + kColumns + u'\n' +
                             parts.join(QStringLiteral("\nunion all ")));
}

void recordOrderData(ZQuery &q, const QString &ico, const QString &amount) {
    ZConnection &c = *q.connection();
    if (!kept(c))
        return;
    // The new value in the column's own type: zero of that type plus the
    // amount, as the update stores it (a value the column cannot hold
    // unchanged is refused after the update, and the entry goes with it).
    const QString stored =
        QStringLiteral("coalesce(a.kreditnavi - a.kreditnavi, 0) + (%1)").arg(amount);
    insertEntries(c, QStringLiteral("insert into ") + kTable + u' ' + kColumns +
                         QStringLiteral(" select ") + identity(q, Kind::OrderData) +
                         QStringLiteral("'kreditnavi', a.kreditnavi, %1, 0 from adresarbor a where "
                                        "a.ico = %2 and not (a.kreditnavi <=> %1) for update")
                             .arg(stored, c.doubleQuoted(ico)));
}

QString entriesQuery(ZConnection &c, qlonglong applicationId, const QString &column) {
    QString sql = QStringLiteral("select id, unix_timestamp(kdy), ucet, pocitac, druh, sloupec, "
                                 "stara, nova, vypocet from %1 where zadost_id = %2")
                      .arg(kTable)
                      .arg(applicationId);
    if (!column.isEmpty())
        sql += QStringLiteral(" and sloupec = ") + text(c, column);
    return sql + QStringLiteral(" order by id desc");
}

std::vector<Entry> entries(ZConnection &c, qlonglong applicationId, const QString &column) {
    const ResultSet r = c.run(entriesQuery(c, applicationId, column));
    std::vector<Entry> list;
    list.reserve(r.rows.size());
    for (const std::vector<QByteArray> &row : r.rows) {
        if (row.size() < 9)
            continue;
        Entry e;
        e.id = row[0].toULongLong();
        e.when = QDateTime::fromMSecsSinceEpoch(qint64(row[1].toDouble() * 1000.0 + 0.5));
        e.account = cp1250::decode(row[2]);
        e.machine = cp1250::decode(row[3]);
        e.kind = cp1250::decode(row[4]);
        e.column = cp1250::decode(row[5]);
        e.beforeNull = row[6].isNull();
        e.afterNull = row[7].isNull();
        e.before = e.beforeNull ? QString() : cp1250::decode(row[6]);
        e.after = e.afterNull ? QString() : cp1250::decode(row[7]);
        e.computed = row[8] == "1";
        list.push_back(std::move(e));
    }
    return list;
}

} // namespace varnok::history
