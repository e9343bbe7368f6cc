#pragma once

#include <QString>

namespace varnok {

class TForm1;

// A column of the application row named as the clerk sees it: the page's
// tab text, then the row's label and the column's header as the window
// shows them, joined by " – " ("Produkce – Pšenice ozimá – Plocha ha").
// A column without a field in the window keeps its own name.
QString fieldTitle(const TForm1 &form, const QString &column);

} // namespace varnok
