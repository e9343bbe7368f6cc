#pragma once

#include <QString>

namespace varnok {

// The server refused a statement for a right the program's account lacks
// (errors 1142, 1143, 1044, 1227): a message that
// names the right and what the administrator does about it, followed by
// the server's own text as "SQL chyba: %s". Empty for any other error.
QString missingRightMessage(int code, const QString &serverText, const QString &sql);

} // namespace varnok
