/*
 * Checks the history table against the application rows. historyReplayDifferences replays every
 * entry except objednavky, per application in id order: it compares each entry's stara with the
 * value the earlier entries leave, then the final replayed values with the stored row.
 * lastChangeDifferences compares zadost_kredit_posledni_zmena with each application's newest
 * history entry. Both only read and return one text per difference.
 */
#include "tests/support/historyreplay.h"

#include "common/codepage.h"
#include "records/connection.h"

#include <QHash>
#include <map>

namespace varnok::test {

namespace {

// A value as text, NULL distinct from every text.
QString shown(const QByteArray &v) {
    // The quotes set an empty value, shown as '', apart from NULL.
    return v.isNull() ? QStringLiteral("NULL") : u'\'' + cp1250::decode(v) + u'\'';
}

} // namespace

QStringList historyReplayDifferences(ZConnection &c) {
    QStringList found;
    // The rows as the server sends them, by id. Numbers are compared as the
    // history stores them: converted to text by the server.
    const ResultSet rows = c.run(QStringLiteral("select * from zadost_kredit"));
    // Finds the id column by name; it stays 0 when no column is named id.
    size_t idColumn = 0;
    for (size_t k = 0; k < rows.columns.size(); ++k)
        if (rows.columns[k].name == QLatin1String("id"))
            idColumn = k;
    // Per application and column: the value the entries leave.
    std::map<QByteArray, QHash<QString, QByteArray>> replayed;
    std::map<QByteArray, bool> seen;
    const ResultSet entries = c.run(QStringLiteral(
        "select zadost_id, id, druh, sloupec, stara, nova from zadost_kredit_historie where druh "
        "<> 'objednavky' order by zadost_id, id"));
    for (const std::vector<QByteArray> &e : entries.rows) {
        const QByteArray &app = e[0];
        const QString column = cp1250::decode(e[3]);
        QHash<QString, QByteArray> &values = replayed[app];
        const auto known = values.constFind(column);
        // A column with no earlier entry starts as NULL, so its first entry must have a NULL
        // stara.
        const QByteArray before = known == values.constEnd() ? QByteArray() : *known;
        // The isNull test is needed because a null and an empty QByteArray compare equal.
        if (before.isNull() != e[4].isNull() || before != e[4])
            found << QStringLiteral("application %1, entry %2 (%3) of %4: old %5, but the "
                                    "entries before it leave %6")
                         .arg(QString::fromLatin1(app), QString::fromLatin1(e[1]),
                              QString::fromLatin1(e[2]), column, shown(e[4]), shown(before));
        // Entries NULL to '5', then '5' to '7', replay to '7'.
        values.insert(column, e[5]);
        seen[app] = true;
    }
    for (const std::vector<QByteArray> &row : rows.rows) {
        const QByteArray &app = row[idColumn];
        // A row with no entries gets an empty hash, so every one of its columns must be NULL.
        const QHash<QString, QByteArray> &values = replayed[app];
        for (size_t k = 0; k < rows.columns.size(); ++k) {
            if (k == idColumn)
                continue;
            const QString &column = rows.columns[k].name;
            const auto v = values.constFind(column);
            const QByteArray expected = v == values.constEnd() ? QByteArray() : *v;
            if (expected.isNull() != row[k].isNull() || expected != row[k])
                found << QStringLiteral("application %1, column %2: stored %3, the history "
                                        "replays to %4")
                             .arg(QString::fromLatin1(app), column, shown(row[k]), shown(expected));
        }
        // Applications still in seen after this loop have entries but no row.
        seen.erase(app);
    }
    for (const auto &[app, _] : seen)
        found << QStringLiteral("entries of application %1, which is not there")
                     .arg(QString::fromLatin1(app));
    return found;
}

QStringList lastChangeDifferences(ZConnection &c) {
    QStringList found;
    // The first part finds applications whose newest entry (highest id) differs in kdy, ucet or
    // pocitac from their posledni_zmena row; <=> treats two NULLs as equal, and a missing row
    // gives NULLs, so it is reported too. The second part finds posledni_zmena rows with no
    // history at all, shown with an empty newest entry.
    const ResultSet r = c.run(QStringLiteral(
        "select n.zadost_id, concat_ws(' / ', h.kdy, h.ucet, h.pocitac), concat_ws(' / ', p.kdy, "
        "p.ucet, p.pocitac) from (select zadost_id, max(id) as id from zadost_kredit_historie "
        "group by zadost_id) n join zadost_kredit_historie h on h.id = n.id left join "
        "zadost_kredit_posledni_zmena p on p.zadost_id = n.zadost_id where not (p.kdy <=> h.kdy "
        "and p.ucet <=> h.ucet and p.pocitac <=> h.pocitac) "
        "union all select p.zadost_id, '', concat_ws(' / ', p.kdy, p.ucet, p.pocitac) from "
        "zadost_kredit_posledni_zmena p where not exists (select 1 from zadost_kredit_historie "
        "h where h.zadost_id = p.zadost_id)"));
    for (const std::vector<QByteArray> &row : r.rows)
        found << QStringLiteral("application %1: last change '%3', newest entry '%2'")
                     .arg(QString::fromLatin1(row[0]), cp1250::decode(row[1]),
                          cp1250::decode(row[2]));
    return found;
}

} // namespace varnok::test
