/*
 * Recomputes each selected application row's derived figures with calc::recomputeAll in an edit
 * buffer and reports where the result differs from what is stored; each query is closed, never
 * posted.
 */
#include "tests/support/consistency.h"

#include "calc/calc.h"
#include "records/query.h"

namespace varnok::test {

QStringList inconsistentFigures(ZConnection &c, const QString &where) {
    ZQuery keys(&c);
    keys.setSqlText(QStringLiteral("select group_concat(id order by id) from zadost_kredit "
                                   "where ") +
                    where);
    keys.open();
    // One query collects the ids, then each row is read on a query of its own; no matching rows
    // gives no ids.
    const QStringList ids = keys.field(0).asString().split(u',', Qt::SkipEmptyParts);
    QStringList found;
    for (const QString &id : ids) {
        ZQuery q(&c);
        q.setSqlText(QStringLiteral("select * from zadost_kredit where id = ") + id);
        q.open();
        // A row deleted between the two reads is skipped.
        if (q.isEmpty())
            continue;
        const QString row = q.fieldByName(QStringLiteral("ico")).asString() + u'/' +
                            q.fieldByName(QStringLiteral("rok")).asString();
        q.edit();
        calc::recomputeAll(q);
        const ZQuery::Snapshot s = q.snapshot();
        auto number = [](const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); };
        for (int i = 0; i < q.fieldCount(); ++i) {
            // Only fields the recomputation wrote are compared, as numbers, so a stored NULL and a
            // computed 0 count as equal.
            if (!s.written[size_t(i)] ||
                number(s.values[size_t(i)]) == number(s.original[size_t(i)]))
                continue;
            found << QStringLiteral("%1 %2: stored %3, computed %4")
                         .arg(row, q.field(i).fieldName(), s.original[size_t(i)].toString(),
                              s.values[size_t(i)].toString());
        }
        q.close();
    }
    return found;
}

} // namespace varnok::test
