#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace varnok {

// A plain table for the spreadsheet export: a header row and text rows.
struct SheetTable {
    QStringList header;
    std::vector<QStringList> rows;
};

// Writes the table to an .xlsx workbook with the program's spreadsheet
// export, which lives in the print module: loaded on first use like the
// print button's code, unless the tests link it in. Throws Error.
void exportSheet(const SheetTable &table, const QString &path);

using SheetExportEntry = void (*)(const SheetTable &table, const QString &path);
void setSheetExport(SheetExportEntry entry);
// The linked-in export (sheetexport_xls.cpp).
void writeSheet(const SheetTable &table, const QString &path);

// The module's entry point, looked up by this name.
constexpr char kSheetExportEntry[] = "varnok05_exportSheet";

} // namespace varnok
