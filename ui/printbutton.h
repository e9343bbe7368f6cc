#pragma once

namespace varnok {

class TForm1;

// The print button's work lives with the printing, designer and export
// code. The program loads that as a module at the first print, so that a
// start without a print never maps it nor its libraries; the tests link
// it in and install it here.
void printButton(TForm1 &form);

using PrintButtonEntry = void (*)(TForm1 &form);
void setPrintButton(PrintButtonEntry entry);
// Installs the linked-in print code (printbutton_linked.cpp).
void usePrintCodeLinkedIn();

// The module's entry point, looked up by this name.
constexpr char kPrintButtonEntry[] = "varnok05_printButton";

// A function of the print module by name, loading the module on first
// use. Throws Error when it cannot be loaded.
void (*printModuleSymbol(const char *name))();

} // namespace varnok
