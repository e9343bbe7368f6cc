#include "calc/calc.h"

#include "calc/columns.h"

#include "common/error.h"
#include "common/messages.h"
#include "records/query.h"

#include <algorithm>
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
        throw FieldError(msg::Id::ResultOutOfRange, field.fieldName(), {});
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
            throw Error(msg::text(msg::Id::DivisionByZero));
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

// Quantity, value and planned value of row nn: radek's own figures.
void rowFigures(ZQuery &q, const QString &row) {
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
}

void allTotals(ZQuery &q) {
    for (Total t : {Total::PlanPv, Total::Plan, Total::Hekt, Total::Celk, Total::Suma})
        prepo(q, t);
}

void salesSum(ZQuery &q, bool previousYear) {
    sumInto(
        q, col::kSalesRows, [previousYear](int r) { return col::sales(r, previousYear); },
        previousYear ? col::prodejce_min : col::prodejce);
}

QString two(int r) {
    return QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0'));
}

} // namespace

QString rowOfColumn(const QString &column) {
    return column.mid(4, 2);
}

void radek(ZQuery &q, const QString &row) {
    const ZQuery::Recomputing recomputing(q);
    rowFigures(q, row);
    allTotals(q);
    pkredit(q);
}

void prepo(ZQuery &q, Total which) {
    const ZQuery::Recomputing recomputing(q);
    static const col::RowPart parts[] = {col::plan_pv, col::plan, col::hekt, col::celk, col::suma};
    const col::RowPart part = parts[int(which)];
    sumInto(
        q, col::kRows, [part](int r) { return col::row(r, part); }, col::total(part));
}

void pkredit(ZQuery &q) {
    const ZQuery::Recomputing recomputing(q);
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
    const ZQuery::Recomputing recomputing(q);
    salesSum(q, false);
    pkredit(q);
}

void previousSalesTotal(ZQuery &q) {
    const ZQuery::Recomputing recomputing(q);
    salesSum(q, true);
    pkredit(q);
}

void landTotal(ZQuery &q) {
    const ZQuery::Recomputing recomputing(q);
    Columns &c = Columns::of(q);
    const long double sum =
        (long double)c[col::zem_puda_vlast].asInteger() + c[col::zem_puda_najem].asInteger();
    ensureEditing(q);
    writeInt(c[col::zem_puda_celkem], sum);
}

void credit(ZQuery &q) {
    // Computed on the user's request, but computed: a merge recomputes it
    // from the merged amount; only a credit typed by hand is an input.
    const ZQuery::Recomputing recomputing(q);
    ensureEditing(q);
    Columns &c = Columns::of(q);
    const double amount = double((long double)c[col::zadost].asFloat() * kVat);
    c[col::kredit].setAsFloat(amount);
}

namespace {

// Every derived figure in the order of the field exits; the previous
// year's sales total only when asked.
void recomputeFigures(ZQuery &q, bool previousYearSales) {
    const ZQuery::Recomputing recomputing(q);
    for (int r = 1; r <= col::kRows; ++r)
        rowFigures(q, two(r));
    allTotals(q);
    salesSum(q, false);
    if (previousYearSales)
        salesSum(q, true);
    landTotal(q);
    pkredit(q);
}

// Values another session saved keep that session's kind: a derived figure
// it computed is recomputed from the merged inputs, one it typed by hand
// stays. The kind is told by recomputing the other session's row as it
// was read: a figure that comes out the same was computed.
void markTheirKinds(ZQuery &q) {
    const std::vector<bool> theirs = q.changedByOthers();
    if (std::find(theirs.begin(), theirs.end(), true) == theirs.end())
        return;
    const ZQuery::Snapshot merged = q.snapshot();
    ZQuery::Snapshot probe = merged;
    probe.values = probe.original;
    std::fill(probe.written.begin(), probe.written.end(), false);
    std::fill(probe.typed.begin(), probe.typed.end(), false);
    probe.state = DataSetState::Edit;
    ZQuery::Snapshot computed;
    try {
        q.restore(probe);
        recomputeFigures(q, true);
        computed = q.snapshot();
    } catch (const Error &) {
        // Their row cannot be recomputed (a figure out of range): their
        // values keep the kind the merge gave them.
    }
    q.restore(merged);
    if (computed.values.size() != merged.values.size())
        return;
    for (size_t i = 0; i < theirs.size() && i < merged.values.size(); ++i) {
        const bool isTheirs = theirs[i] && merged.values[i] == merged.original[i];
        if (isTheirs && computed.written[i])
            q.setTyped(int(i), computed.values[i] != merged.original[i]);
    }
}

} // namespace

void recomputeMerged(ZQuery &q, const std::vector<bool> &written) {
    markTheirKinds(q);
    // Typed fields stay as typed: a derived figure typed by hand is an
    // input here, and the figures after it are computed from it.
    const ZQuery::Recomputing recomputing(q, true);
    auto wrote = [&](int id) {
        const ZField *f = q.findField(col::name(id));
        return f && size_t(f->index()) < written.size() && written[size_t(f->index())];
    };
    // The same routines as the field exits, for what this dataset
    // recomputed or typed: row figures, column totals, sales and land
    // totals, then the credit summary, which reads them all.
    bool totals = false;
    for (int r = 1; r <= col::kRows; ++r) {
        bool touched = false;
        for (int p = 0; p < col::kRowParts; ++p)
            touched = touched || wrote(col::row(r, col::RowPart(p)));
        if (touched) {
            rowFigures(q, two(r));
            totals = true;
        }
    }
    for (int p = 0; p < col::kRowParts; ++p)
        totals = totals || wrote(col::total(col::RowPart(p)));
    if (totals)
        allTotals(q);
    bool summary = totals;
    for (bool previousYear : {false, true}) {
        bool sales = wrote(previousYear ? col::prodejce_min : col::prodejce);
        for (int r = 1; r <= col::kSalesRows; ++r)
            sales = sales || wrote(col::sales(r, previousYear));
        if (sales) {
            salesSum(q, previousYear);
            summary = true;
        }
    }
    if (wrote(col::zem_puda_celkem) || wrote(col::zem_puda_vlast) || wrote(col::zem_puda_najem))
        landTotal(q);
    for (int id : {col::prodej, col::prodej_min, col::nakup, col::produkce, col::pohledavky,
                   col::zavazky, col::zajisteni, col::zajisteni2})
        summary = summary || wrote(id);
    if (summary)
        pkredit(q);
    // A credit computed on a double-click follows the merged amount.
    if (wrote(col::kredit))
        credit(q);
}

void recomputeAll(ZQuery &q) {
    recomputeFigures(q, true);
}

void completeGenerated(ZQuery &q) {
    // The previous year's sales total stays as copied from last year's
    // row; everything computed from it and from the copied prices and
    // yields follows.
    recomputeFigures(q, false);
    if (q.state() == DataSetState::Edit)
        q.post();
}

void commitApplication(ZQuery &q, const saving::ConflictQuestion &ask) {
    saving::commitRow(q, ask, &recomputeMerged);
}

} // namespace varnok::calc
