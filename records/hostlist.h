#pragma once

#include <QString>
#include <vector>

namespace varnok {

// One database server the program may connect to: a node of a cluster, or
// the office's one server.
struct ServerAddress {
    QString host;
    unsigned int port = 3306;
    // "host:port", "[v6]:port" for an IPv6 address.
    QString text() const;
};

// The servers of IP= in varnok05.ini, in the order they are tried: several
// hosts separated by commas, each optionally "host:port" ("[v6]:port" for
// an IPv6 address with a port); a host without a port gets `defaultPort`
// (SQLport, 0 meaning 3306). Blanks around the entries do not count. One
// host without a port is taken exactly as written, the empty text
// included. Throws Error naming the entry when a port is not a number from
// 1 to 65535 or the list has an empty entry.
std::vector<ServerAddress> serverAddresses(const QString &hosts, int defaultPort);

} // namespace varnok
