// Entry point of the print module (varnok05print.so).
#include "ui/form1.h"
#include "ui/printbutton.h"
#include "ui/sheetexport.h"

// Exported with C linkage and default visibility, so that printModuleSymbol finds it under
// kPrintButtonEntry.
extern "C" __attribute__((visibility("default"))) void varnok05_printButton(varnok::TForm1 &form) {
    form.suiButton2Click();
}

// Found the same way under kSheetExportEntry.
extern "C" __attribute__((visibility("default"))) void
varnok05_exportSheet(const varnok::SheetTable &table, const QString &path) {
    varnok::writeSheet(table, path);
}
