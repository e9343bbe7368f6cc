#pragma once

#include "records/saving.h"

#include <QString>
#include <vector>

namespace varnok {

class ZQuery;

// The derived figures of the open application row, recomputed when the
// user leaves an input field. Everything goes through the dataset's field
// accessors; nothing reaches the server until the row is saved.
namespace calc {

// Row number ("01".."16") from the column a production field is bound to:
// the two characters after the four-letter prefix "prod" or "plan".
QString rowOfColumn(const QString &column);

// Quantity, value and planned value of row nn, then the five column
// totals, then the credit summary.
void radek(ZQuery &q, const QString &nn);

// One column total over rows 01..19: planNN_pv, planNN, prodNN_hekt,
// prodNN_celk, prodNN_suma.
enum class Total { PlanPv, Plan, Hekt, Celk, Suma };
void prepo(ZQuery &q, Total which);

// The credit summary: sales, purchase, production, claims and the two
// coverage percentages.
void pkredit(ZQuery &q);

// Sales of the year (prodejce) or of the previous year (prodejce_min),
// then the credit summary.
void salesTotal(ZQuery &q);
void previousSalesTotal(ZQuery &q);

// zem_puda_celkem = own + rented land; nothing else.
void landTotal(ZQuery &q);

// kredit = zadost × 1.21, on the user's request (a double-click). It counts
// as computed, so a merge recomputes it from the merged amount; a kredit
// typed by hand stays an input.
void credit(ZQuery &q);

// Saving beside other clerks, without a window: the save's steps up to the
// reopened row (saving::commitRow) with recomputeMerged as the merge's
// recomputation. `ask` gets the inputs that both this dataset and another
// session changed to different values; the window asks the clerk, a
// program may answer by itself.
void commitApplication(ZQuery &q, const saving::ConflictQuestion &ask);

// Replays, on a merged row, the recomputations behind the fields this
// dataset had written (`written`, by field index): the row figures of
// every product row it touched, the column totals, the sales and land
// totals, the credit summary, in the order of the field exits. Fields
// typed since the row was read keep their values.
void recomputeMerged(ZQuery &q, const std::vector<bool> &written);

// Every derived figure from the inputs: rows 01..19, the column totals,
// both sales totals, the land total and the credit summary.
void recomputeAll(ZQuery &q);

// A freshly generated row: every derived figure recomputed from what the
// generation copied into it, and the row posted when that changed it.
void completeGenerated(ZQuery &q);

} // namespace calc
} // namespace varnok
