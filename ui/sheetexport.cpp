#include "ui/sheetexport.h"

#include "ui/printbutton.h"

namespace varnok {

namespace {

SheetExportEntry g_entry = nullptr;

} // namespace

void setSheetExport(SheetExportEntry entry) {
    g_entry = entry;
}

void exportSheet(const SheetTable &table, const QString &path) {
    if (!g_entry)
        g_entry = reinterpret_cast<SheetExportEntry>(printModuleSymbol(kSheetExportEntry));
    g_entry(table, path);
}

} // namespace varnok
