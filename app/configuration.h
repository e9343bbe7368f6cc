#pragma once

#include <QString>

namespace varnok {

class ZConnection;

// Reads the connection settings of section "LogOn" ("IP", "Password",
// "User", "SQLport", "Database", in this order) into the connection, each
// key falling back on the connection's current value. A port that is not
// a whole number stops the reading with "'%s' is not a valid integer value".
// A file that is missing leaves the built-in values; one that exists but
// cannot be read throws a message naming it and the reason, and the
// connection then refuses to connect with that same message; so does an
// "IP" list of servers with an entry that is no server (serverAddresses()).
void readConnectionSettings(const QString &iniPath, ZConnection &connection);

} // namespace varnok
