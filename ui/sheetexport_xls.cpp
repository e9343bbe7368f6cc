// A plain table through the program's spreadsheet export (part of the
// print module; the tests link it in).
#include "printing/exports/xlsexport.h"
#include "ui/sheetexport.h"

#include <algorithm>

namespace varnok {

void writeSheet(const SheetTable &table, const QString &path) {
    exports::SheetLayout layout;
    const int columns = int(table.header.size());
    layout.columnWidths.assign(size_t(columns), 40.0);
    auto put = [&](int row, const QStringList &texts, bool bold) {
        for (int c = 0; c < columns && c < texts.size(); ++c) {
            exports::SheetCell cell;
            cell.row = row;
            cell.column = c;
            cell.text = texts.at(c);
            cell.font.bold = bold;
            layout.cells.push_back(cell);
            // About the text's width in points at 10 pt.
            layout.columnWidths[size_t(c)] =
                std::min(400.0, std::max(layout.columnWidths[size_t(c)],
                                         6.0 * double(texts.at(c).size()) + 8.0));
        }
        layout.rowHeights.push_back(14.0);
    };
    put(0, table.header, true);
    for (size_t r = 0; r < table.rows.size(); ++r)
        put(int(r) + 1, table.rows[r], false);
    layout.pageStarts.push_back(0);
    exports::XlsExport xls;
    xls.writeWorkbook(path, layout);
}

} // namespace varnok
