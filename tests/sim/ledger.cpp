/*
 * Keeps, for each application row and input field, the set of values the stored row may hold and a
 * readable history of how that set arose, along with the same for each company's kreditnavi.
 * Callers record writes through start, wrote, ordered and note as the run goes on. At the end,
 * check reads every tracked row with its own query and reports each stored value that matches none
 * of the possible ones, together with that field's history.
 */
#include "tests/sim/ledger.h"

#include "records/query.h"

#include <QDate>
#include <cmath>

namespace varnok::test {

namespace {

// A certain write replaces every earlier possibility; an uncertain one only adds to them.
// Duplicates, judged by same(), are not added twice.
void set(std::vector<QVariant> &possible, const QVariant &value, bool certain) {
    if (certain)
        possible.clear();
    for (const QVariant &v : possible)
        if (Ledger::same(v, value))
            return;
    possible.push_back(value);
}

bool numeric(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

bool Ledger::same(const QVariant &a, const QVariant &b) {
    // A NULL equals only another NULL, never an empty string or zero.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // Decimals are kept to two places by every column typed here.
    if (numeric(a) && numeric(b))
        return std::llround(a.toDouble() * 100) == std::llround(b.toDouble() * 100);
    // With a QDate on either side the other side is converted too, so a date read back from the
    // server still matches the same date given as a different type.
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toString() == b.toString();
}

QString Ledger::show(const QVariant &v) {
    return v.isNull() ? QStringLiteral("NULL") : u'"' + v.toString() + u'"';
}

void Ledger::start(const Row &row, const std::map<QString, QVariant> &inputs,
                   const QString &event) {
    // The history is appended to rather than cleared, so a row that starts again still shows its
    // earlier events.
    auto &fields = m_rows[row];
    for (const auto &[name, value] : inputs) {
        Entry &e = fields[name];
        e.possible = {value};
        e.history << event + QStringLiteral(": ") + show(value);
    }
}

void Ledger::wrote(const Row &row, const QString &field, const QVariant &value, bool certain,
                   const QString &event) {
    Entry &e = m_rows[row][field];
    set(e.possible, value, certain);
    e.history << event + QStringLiteral(": ") + show(value) +
                     (certain ? QString() : QStringLiteral(" (commit unanswered)"));
}

void Ledger::note(const Row &row, const QString &field, const QString &event) {
    m_rows[row][field].history << event;
}

void Ledger::ordered(const QString &ico, const std::vector<QVariant> &amounts, bool certain,
                     const QString &event) {
    Entry &e = m_orders[ico];
    // Clearing happens once, before the loop; adding each amount as certain would keep only the
    // last one.
    if (certain)
        e.possible.clear();
    QStringList shown;
    for (const QVariant &a : amounts) {
        set(e.possible, a, false);
        shown << show(a);
    }
    e.history << event + QStringLiteral(": ") + shown.join(QStringLiteral(" or ")) +
                     (certain ? QString() : QStringLiteral(" (commit unanswered)"));
}

// Returns an empty vector for an unknown row or field; the caller in save() treats that as nothing
// known to contradict.
std::vector<QVariant> Ledger::possible(const Row &row, const QString &field) const {
    const auto r = m_rows.find(row);
    if (r == m_rows.end())
        return {};
    const auto f = r->second.find(field);
    return f == r->second.end() ? std::vector<QVariant>() : f->second.possible;
}

QStringList Ledger::check(ZConnection &c) const {
    QStringList found;
    auto explain = [&found](const QString &what, const QVariant &stored, const Entry &e) {
        QStringList expected;
        for (const QVariant &v : e.possible)
            expected << show(v);
        found << QStringLiteral("%1: stored %2, acknowledged %3\n    %4")
                     .arg(what, show(stored), expected.join(QStringLiteral(" or ")),
                          e.history.join(QStringLiteral("\n    ")));
    };
    for (const auto &[row, fields] : m_rows) {
        ZQuery q(&c);
        // With duplicate rows only the lowest id is compared, matching the row the order-data
        // check reads.
        q.setSqlText(QStringLiteral("select * from zadost_kredit where ico = ") +
                     c.doubleQuoted(row.ico) + QStringLiteral(" and rok = ") + row.year +
                     QStringLiteral(" order by id"));
        q.open();
        if (q.isEmpty()) {
            found << row.text() + QStringLiteral(": the row is gone");
            continue;
        }
        for (const auto &[name, e] : fields) {
            const QVariant stored = q.fieldByName(name).value();
            bool ok = false;
            for (const QVariant &v : e.possible)
                ok = ok || same(v, stored);
            // A credit computed on a double-click is computed again from
            // the amount a merge brings, also by a save whose end went
            // unanswered: the stored amount's credit is right too.
            if (!ok && name == QLatin1String("kredit") && !stored.isNull()) {
                const double amount = q.fieldByName(QStringLiteral("zadost")).asFloat();
                // The credit is 121 % of the amount, rounded to cents: zadost 1000 gives
                // round(121000)/100 = 1210.00, and a stored value within 0.006 of it passes.
                ok = std::fabs(stored.toDouble() - std::round(amount * 121.0) / 100.0) < 0.006;
            }
            if (!ok)
                explain(row.text() + u' ' + name, stored, e);
        }
    }
    for (const auto &[ico, e] : m_orders) {
        ZQuery q(&c);
        q.setSqlText(QStringLiteral("select kreditnavi from adresarbor where ico = ") +
                     c.doubleQuoted(ico));
        q.open();
        // A company with no adresarbor row reads as NULL, which passes only if NULL is among the
        // possible amounts.
        const QVariant stored = q.isEmpty() ? QVariant() : q.field(0).value();
        bool ok = false;
        for (const QVariant &v : e.possible)
            ok = ok || same(v, stored);
        if (!ok)
            explain(ico + QStringLiteral(" kreditnavi"), stored, e);
    }
    return found;
}

} // namespace varnok::test
