/*
 * Splits a comma-separated server list into host and port pairs, in the order written. Each entry
 * is trimmed, then read as a bracketed IPv6 address with an optional port, as "host:port" when it
 * has exactly one colon, or otherwise as a bare host with the default port. Any malformed entry
 * throws an Error built by badEntry, naming the whole list, the reason and the entry.
 */
#include "records/hostlist.h"

#include "common/error.h"
#include "common/messages.h"

#include <QStringList>

namespace varnok {

namespace {

Error badEntry(const QString &hosts, const QString &entry, const QString &why) {
    return Error(msg::format(msg::Id::HostListEntry, {hosts, why, entry}));
}

// Rejects text that is not a number, as well as 0 and anything above 65535; "70000" throws.
unsigned int portOf(const QString &hosts, const QString &entry, const QString &text) {
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        throw badEntry(hosts, entry,
                       QStringLiteral("port „%1“ není číslo od 1 do 65535").arg(text));
    return port;
}

} // namespace

QString ServerAddress::text() const {
    // Brackets any host containing a colon so the port separator stays unambiguous: "::1" with
    // 3307 gives "[::1]:3307".
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(port);
}

std::vector<ServerAddress> serverAddresses(const QString &hosts, int defaultPort) {
    // A default port of 0 means 3306.
    const unsigned int fallback = defaultPort == 0 ? 3306u : unsigned(defaultPort);
    std::vector<ServerAddress> out;
    const QStringList entries = hosts.split(u',');
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty()) {
            // A blank entry is accepted only when it is the whole list, and it is kept untrimmed;
            // "a,,b" throws.
            if (entries.size() == 1) {
                out.push_back({raw, fallback}); // IP= with nothing: as the library takes it
                break;
            }
            throw badEntry(hosts, raw, QStringLiteral("prázdná položka"));
        }
        ServerAddress a{entry, fallback};
        if (entry.startsWith(u'[')) {
            // "[v6]" or "[v6]:port"
            const qsizetype close = entry.indexOf(u']');
            if (close < 0)
                throw badEntry(hosts, entry, QStringLiteral("chybí „]“"));
            // Takes the text between the brackets; "[]" leaves an empty host, which is rejected
            // below.
            a.host = entry.mid(1, close - 1);
            const QString rest = entry.mid(close + 1);
            if (!rest.isEmpty()) {
                if (!rest.startsWith(u':'))
                    throw badEntry(hosts, entry, QStringLiteral("za „]“ smí být jen :port"));
                a.port = portOf(hosts, entry, rest.mid(1));
            }
        } else if (entry.count(u':') == 1) {
            const qsizetype colon = entry.indexOf(u':');
            a.host = entry.left(colon).trimmed();
            a.port = portOf(hosts, entry, entry.mid(colon + 1).trimmed());
        } // more colons: an IPv6 address without a port
        if (a.host.isEmpty())
            throw badEntry(hosts, entry, QStringLiteral("chybí jméno nebo adresa serveru"));
        out.push_back(a);
    }
    // One host as written: blanks and all, as the program always sent it.
    if (entries.size() == 1 && out.size() == 1 && !hosts.contains(u':'))
        out.front().host = hosts;
    return out;
}

} // namespace varnok
