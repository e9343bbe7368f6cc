#pragma once

#include <QString>

namespace varnok {

// What keeps this user from reading a file the office shares through the
// group varnok05, and the administrator's command that mends it: the
// file's group, the group's read right, or the user's membership (also
// one granted after the user logged in). Empty when the file can be read
// or is not there.
QString readAccessAdvice(const QString &path);

} // namespace varnok
