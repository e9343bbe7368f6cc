#pragma once

#include <QString>
#include <vector>

namespace varnok {

class ZField;
class ZQuery;

namespace calc {

// The columns the calculations read and write, numbered, so that a field
// exit reaches its hundred fields by index instead of building and
// hashing their names.
namespace col {

constexpr int kRows = 19;      // production and plan rows 01..19
constexpr int kSalesRows = 11; // sales rows prodej01..prodej11

enum Single : int {
    prodejce,
    prodejce_min,
    prodej,
    prodej_min,
    nakup,
    produkce,
    pohledavky,
    zavazky,
    zajisteni,
    zajisteni2,
    zem_puda_vlast,
    zem_puda_najem,
    zem_puda_celkem,
    zadost,
    kredit,
    kSingles
};

// The columns of one row nn: prodnn_hekt .. prodnn_suma, plannn_pv, plannn.
enum RowPart : int { hekt, nahe, celk, cena, suma, plan_pv, plan, kRowParts };

// Row r (1..kRows) of a part; its total over all rows.
int row(int r, RowPart part);
int total(RowPart part); // plance_pv, plance, prodce_hekt, prodce_celk, prodce_suma
// prodejnn or prodejnn_min, r 1..kSalesRows.
int sales(int r, bool previousYear);

QString name(int id);

} // namespace col

// The fields of those columns in a dataset's current result, looked up
// once per opened result and kept while the result stays.
class Columns {
public:
    // The table for q's current result.
    static Columns &of(ZQuery &q);

    // Throws what fieldByName throws for a missing column or a closed
    // dataset.
    ZField &operator[](int id);

private:
    ZQuery *m_query = nullptr;
    quint64 m_resultId = 0;
    std::vector<ZField *> m_fields;
};

} // namespace calc
} // namespace varnok
