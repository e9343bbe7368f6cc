/*
 * Gives each column the calculations touch a fixed integer id and caches the dataset fields behind
 * those ids. Ids run 15 singles, then rows 01..19 of seven parts each, then seven column totals,
 * then a current and a previous-year id for each of 11 sales rows. row, total and sales compute
 * ids from that layout, and makeNames builds the matching names once. Columns::of refills one
 * shared field table whenever the dataset or its result id changes.
 */
#include "calc/columns.h"

#include "records/query.h"

namespace varnok::calc {

namespace col {

namespace {

constexpr int kTotals = kRowParts;
constexpr int kRowsStart = kSingles;
constexpr int kTotalsStart = kRowsStart + kRows * kRowParts;
constexpr int kSalesStart = kTotalsStart + kTotals;
// With 15 singles, 19 rows of 7 parts, 7 totals and 11 sales pairs, rows start at 15, totals at
// 148 and sales at 155, which gives 177 ids in all.
constexpr int kCount = kSalesStart + 2 * kSalesRows;

QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

std::vector<QString> makeNames() {
    std::vector<QString> names(kCount);
    const char *singles[] = {"prodejce",        "prodejce_min", "prodej",         "prodej_min",
                             "nakup",           "produkce",     "pohledavky",     "zavazky",
                             "zajisteni",       "zajisteni2",   "zem_puda_vlast", "zem_puda_najem",
                             "zem_puda_celkem", "zadost",       "kredit"};
    static_assert(sizeof singles / sizeof *singles == kSingles);
    for (int i = 0; i < kSingles; ++i)
        names[size_t(i)] = QString::fromLatin1(singles[i]);
    // A part is a prefix and a suffix around the row number; its total
    // puts "ce" in place of the number.
    const char *prefixes[] = {"prod", "prod", "prod", "prod", "prod", "plan", "plan"};
    // Indexed by RowPart. For example, part plan has prefix plan and an empty suffix, which gives
    // plan07 and the total plance.
    const char *suffixes[] = {"_hekt", "_nahe", "_celk", "_cena", "_suma", "_pv", ""};
    for (int p = 0; p < kRowParts; ++p) {
        const QString prefix = QString::fromLatin1(prefixes[p]);
        const QString suffix = QString::fromLatin1(suffixes[p]);
        for (int r = 1; r <= kRows; ++r)
            names[size_t(row(r, RowPart(p)))] = prefix + two(r) + suffix;
        names[size_t(total(RowPart(p)))] = prefix + QStringLiteral("ce") + suffix;
    }
    for (int r = 1; r <= kSalesRows; ++r) {
        names[size_t(sales(r, false))] = QStringLiteral("prodej") + two(r);
        names[size_t(sales(r, true))] = QStringLiteral("prodej") + two(r) + QStringLiteral("_min");
    }
    return names;
}

const std::vector<QString> &names() {
    static const std::vector<QString> all = makeNames();
    return all;
}

} // namespace

int row(int r, RowPart part) {
    // For example, row(2, celk) = 15 + 7 + 2 = 24, the id of prod02_celk.
    return kRowsStart + (r - 1) * kRowParts + part;
}

int total(RowPart part) {
    return kTotalsStart + part;
}

int sales(int r, bool previousYear) {
    // For example, sales(3, true) = 155 + 4 + 1 = 160, the id of prodej03_min.
    return kSalesStart + (r - 1) * 2 + (previousYear ? 1 : 0);
}

QString name(int id) {
    return names().at(size_t(id));
}

} // namespace col

Columns &Columns::of(ZQuery &q) {
    // One window, one dataset: a single table serves, rebuilt when the
    // dataset or its result changes.
    static Columns table;
    // The result id catches a reopened dataset at the same address. A closed dataset gets null
    // fields, so operator[] falls back to a lookup by name.
    if (table.m_query != &q || table.m_resultId != q.resultId()) {
        table.m_query = &q;
        table.m_resultId = q.resultId();
        const std::vector<QString> &names = col::names();
        table.m_fields.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            table.m_fields[i] = q.active() ? q.findField(names[i]) : nullptr;
    }
    return table;
}

ZField &Columns::operator[](int id) {
    if (ZField *f = m_fields[size_t(id)])
        return *f;
    return m_query->fieldByName(col::name(id)); // throws
}

} // namespace varnok::calc
