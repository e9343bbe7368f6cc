#include "calc/calc.h"

#include "calc/columns.h"

#include "common/error.h"
#include "records/query.h"

#include <climits>
#include <cmath>

namespace varnok::calc {

namespace {

// The nearest extended-precision value to 1.21 (64-bit significand), as
// the credit has always been computed.
constexpr long double kVat = 1.21L;

void ensureEditing(ZQuery &q) {
    if (q.state() != DataSetState::Edit)
        q.edit();
}

// Sums and products are whole 32-bit figures; one that does not fit is
// reported instead of wrapping around into a wrong amount.
int checked(long double value, const ZField &field) {
    if (!(value >= INT_MIN && value <= INT_MAX))
        throw Error(QStringLiteral("Výsledek pro pole '%1' je mimo rozsah celého čísla "
                                   "(-2147483648 až 2147483647); přepočet byl zastaven.")
                        .arg(field.fieldName()));
    return int(value);
}

void writeInt(ZField &field, long double value) {
    field.setAsInteger(checked(value, field));
}

// One coverage percentage: part / claims × 100 at extended precision,
// truncated. Any failure of the step gives 0 and is not reported.
void coverage(Columns &c, int part, int target) {
    try {
        const long double numerator = c[part].asInteger();
        const long double claims = c[col::pohledavky].asInteger();
        if (claims == 0)
            throw Error(QStringLiteral("Division by zero"));
        const long double percent = std::trunc(numerator / claims * 100.0L);
        ZField &t = c[target];
        t.setAsInteger(checked(percent, t));
    } catch (const Error &) {
        c[target].setAsInteger(0);
    }
}

template <typename Id> void sumInto(ZQuery &q, int last, Id id, int target) {
    Columns &c = Columns::of(q);
    long long sum = 0;
    for (int row = 1; row <= last; ++row)
        sum += c[id(row)].asInteger();
    ensureEditing(q);
    writeInt(c[target], sum);
}

// Row nn as a number 1..19, or 0 when nn names no row of the table.
int rowNumber(const QString &nn) {
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1; };
    if (nn.size() != 2 || digit(nn[0]) < 0 || digit(nn[1]) < 0)
        return 0;
    const int r = digit(nn[0]) * 10 + digit(nn[1]);
    return r >= 1 && r <= col::kRows ? r : 0;
}

} // namespace

QString rowOfColumn(const QString &column) {
    return column.mid(4, 2);
}

void radek(ZQuery &q, const QString &row) {
    Columns &c = Columns::of(q);
    const int r = rowNumber(row);
    // A row outside the table is reached by name, so a missing column is
    // reported as before.
    auto part = [&](col::RowPart p) -> ZField & {
        return r ? c[col::row(r, p)] : q.fieldByName(col::name(col::row(1, p)).replace(4, 2, row));
    };

    ensureEditing(q);
    // Area × yield at extended precision, truncated without rounding to
    // double first: 10 × 2.3 gives 22.
    const long double quantity = std::trunc((long double)part(col::hekt).asInteger() *
                                            (long double)part(col::nahe).asFloat());
    writeInt(part(col::celk), quantity);
    // Each product is read before its target is looked up.
    const long double value =
        (long double)part(col::celk).asInteger() * part(col::cena).asInteger();
    writeInt(part(col::suma), value);
    const long double planned =
        (long double)part(col::plan_pv).asInteger() * part(col::cena).asInteger();
    writeInt(part(col::plan), planned);

    for (Total t : {Total::PlanPv, Total::Plan, Total::Hekt, Total::Celk, Total::Suma})
        prepo(q, t);
    pkredit(q);
}

void prepo(ZQuery &q, Total which) {
    static const col::RowPart parts[] = {col::plan_pv, col::plan, col::hekt, col::celk, col::suma};
    const col::RowPart part = parts[int(which)];
    sumInto(
        q, col::kRows, [part](int r) { return col::row(r, part); }, col::total(part));
}

void pkredit(ZQuery &q) {
    ensureEditing(q);
    Columns &c = Columns::of(q);
    auto copy = [&c](int from, int to) { c[to].setAsInteger(c[from].asInteger()); };
    copy(col::prodejce, col::prodej);
    copy(col::prodejce_min, col::prodej_min);
    copy(col::total(col::plan), col::nakup);
    copy(col::total(col::suma), col::produkce);
    const long double claims =
        (long double)c[col::zavazky].asInteger() + c[col::prodej].asInteger();
    writeInt(c[col::pohledavky], claims);
    coverage(c, col::nakup, col::zajisteni);
    coverage(c, col::produkce, col::zajisteni2);
}

void salesTotal(ZQuery &q) {
    sumInto(
        q, col::kSalesRows, [](int r) { return col::sales(r, false); }, col::prodejce);
    pkredit(q);
}

void previousSalesTotal(ZQuery &q) {
    sumInto(
        q, col::kSalesRows, [](int r) { return col::sales(r, true); }, col::prodejce_min);
    pkredit(q);
}

void landTotal(ZQuery &q) {
    Columns &c = Columns::of(q);
    const long double sum =
        (long double)c[col::zem_puda_vlast].asInteger() + c[col::zem_puda_najem].asInteger();
    ensureEditing(q);
    writeInt(c[col::zem_puda_celkem], sum);
}

void credit(ZQuery &q) {
    ensureEditing(q);
    Columns &c = Columns::of(q);
    const double amount = double((long double)c[col::zadost].asFloat() * kVat);
    c[col::kredit].setAsFloat(amount);
}

} // namespace varnok::calc
