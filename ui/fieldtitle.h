#pragma once

#include <QString>

class QWidget;

namespace varnok {

class Error;
class TForm1;

// A column of the application row named as the clerk sees it: the page's
// tab text, then the row's label and the column's header as the window
// shows them, joined by " – " ("Produkce – Pšenice ozimá – Plocha ha").
// A column without a field in the window keeps its own name.
QString fieldTitle(const TForm1 &form, const QString &column);

// An error's text as the clerk reads it: an error about a field of the open
// row names the field as the main window `window` shows it; any other
// error, or another window, keeps the error's own text.
QString clerkText(const Error &error, const QWidget *window);

} // namespace varnok
