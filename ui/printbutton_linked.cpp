// The print code linked in (the tests): the print button calls it directly.
#include "ui/form1.h"
#include "ui/printbutton.h"

namespace varnok {

void usePrintCodeLinkedIn() {
    setPrintButton([](TForm1 &form) { form.suiButton2Click(); });
}

} // namespace varnok
