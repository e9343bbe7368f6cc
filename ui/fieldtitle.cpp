/*
 * Builds the name a clerk sees for a column. placeOf() searches the page tables (company boxes,
 * three grids with their totals, credit notes, the date field) for the component that shows the
 * column and the labels naming it. fieldTitle() then joins the tab text of the page holding that
 * component with the current captions of those labels. clerkText() uses this only for a FieldError
 * shown in a TForm1 window.
 */
#include "ui/fieldtitle.h"

#include "common/error.h"
#include "ui/form1.h"
#include "ui/pagetables.h"

#include <QTabWidget>

namespace varnok {

namespace {

// Where a column's field stands: its component and the labels naming it.
struct Place {
    QString component;
    const char *row = nullptr;    // label of its row or its own label
    const char *header = nullptr; // label of its grid column
};

Place placeOf(const QString &column) {
    for (const pages::CompanyBox &box : pages::companyBoxes())
        for (const pages::Placed &p : box.items)
            if (p.field.column == column)
                return {p.field.name, p.label.name};
    for (const pages::Grid *g :
         {&pages::salesGrid(), &pages::productionGrid(), &pages::creditGrid()}) {
        for (const pages::GridRow &r : g->rows)
            for (size_t c = 0; c < r.cells.size(); ++c)
                if (!r.cells[c].name.isEmpty() && r.cells[c].column == column)
                    return {r.cells[c].name, r.label.name, g->columns.at(c).header.name};
        for (size_t c = 0; c < g->totals.size(); ++c)
            if (!g->totals[c].name.isEmpty() && g->totals[c].column == column)
                return {g->totals[c].name, g->totalsLabel.name, g->columns.at(c).header.name};
    }
    for (const pages::Note &n : pages::creditNotes())
        if (n.column == column)
            return {n.memo, n.label.name};
    if (pages::kDateField.column == column)
        return {pages::kDateField.name, pages::kDateLabel.name};
    // An empty place makes fieldTitle() fall back to the column name.
    return {};
}

QString shown(const TForm1 &form, const char *label) {
    if (!label)
        return QString();
    // Labels are found by object name; caption() gives the text the window shows now.
    QObject *control = form.findChild<QObject *>(QString::fromLatin1(label));
    return control ? form.caption(control).simplified() : QString();
}

} // namespace

QString fieldTitle(const TForm1 &form, const QString &column) {
    const Place place = placeOf(column);
    QWidget *field =
        place.component.isEmpty() ? nullptr : form.findChild<QWidget *>(place.component);
    if (!field)
        return column;
    QStringList parts;
    // Walks up from the field to the first ancestor that is a page of suiPageControl1; a missing
    // page control adds no tab text.
    for (QWidget *w = field; w && form.suiPageControl1; w = w->parentWidget()) {
        const int page = form.suiPageControl1->indexOf(w);
        if (page >= 0) {
            parts << form.suiPageControl1->tabText(page).simplified();
            break;
        }
    }
    for (const char *label : {place.row, place.header}) {
        const QString text = shown(form, label);
        if (!text.isEmpty())
            parts << text;
    }
    // An empty tab text would otherwise leave an empty part between separators.
    parts.removeAll(QString());
    // A field not found on any page and with no label captions has no parts, so the column's own
    // name is returned.
    return parts.isEmpty() ? column : parts.join(QStringLiteral(" – "));
}

QString clerkText(const Error &error, const QWidget *window) {
    // Both casts yield null on a mismatch, and then the plain message is used.
    const auto *field = dynamic_cast<const FieldError *>(&error);
    const auto *form = qobject_cast<const TForm1 *>(window);
    if (!field || !form)
        return error.message();
    return field->messageFor(fieldTitle(*form, field->column()));
}

} // namespace varnok
