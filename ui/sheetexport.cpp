/*
 * Passes a table to the installed export: the one setSheetExport set, or else the print module's,
 * resolved at the first export.
 */
#include "ui/sheetexport.h"

#include "ui/printbutton.h"

namespace varnok {

namespace {

SheetExportEntry g_sheetEntry = nullptr;

} // namespace

void setSheetExport(SheetExportEntry entry) {
    g_sheetEntry = entry;
}

void exportSheet(const SheetTable &table, const QString &path) {
    if (!g_sheetEntry)
        g_sheetEntry = reinterpret_cast<SheetExportEntry>(printModuleSymbol(kSheetExportEntry));
    g_sheetEntry(table, path);
}

} // namespace varnok
