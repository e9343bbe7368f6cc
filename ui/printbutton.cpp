// The print button: runs the print code, loading the print module on first
// use unless the code is linked in.
#include "ui/printbutton.h"

#include "common/error.h"
#include "common/messages.h"

#include <QCoreApplication>
#include <QLibrary>

namespace varnok {

namespace {

PrintButtonEntry g_printEntry = nullptr;

// Installed and in the build tree alike, the module lies in lib/ beside
// the program's bin/.
QString modulePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/" VARNOK_PRINT_MODULE);
}

} // namespace

void (*printModuleSymbol(const char *name))() {
    // Never unloaded: the window keeps objects made by its code.
    QLibrary module(modulePath());
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const QFunctionPointer entry = module.resolve(name);
    if (!entry)
        throw Error(msg::format(msg::Id::PrintModuleMissing, {modulePath(), module.errorString()}));
    return entry;
}

void setPrintButton(PrintButtonEntry entry) {
    g_printEntry = entry;
}

void printButton(TForm1 &form) {
    if (!g_printEntry)
        g_printEntry = reinterpret_cast<PrintButtonEntry>(printModuleSymbol(kPrintButtonEntry));
    g_printEntry(form);
}

} // namespace varnok
