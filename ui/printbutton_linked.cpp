// The print code linked in (the tests): the print button calls it directly.
#include "ui/form1.h"
#include "ui/printbutton.h"
#include "ui/sheetexport.h"

namespace varnok {

void usePrintCodeLinkedIn() {
    setPrintButton([](TForm1 &form) { form.suiButton2Click(); });
    setSheetExport(&writeSheet);
}

} // namespace varnok
