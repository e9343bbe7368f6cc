#include "chooser/companies.h"

#include "chooser/searchtext.h"
#include "common/codepage.h"
#include "records/connection.h"
#include "records/history.h"

#include <QHash>

namespace varnok::chooser {

namespace {

QString text(const QByteArray &value) {
    return cp1250::decode(value).trimmed();
}

// A time as the server sends it, "yyyy-mm-dd hh:mm:ss.fff", as the list
// shows it: "d.M.yyyy H:mm". Cut out of the text, which for 60 000 rows
// costs less than the server's date_format or a QDateTime each.
QString shownTime(const QByteArray &t) {
    if (t.size() < 16)
        return QString::fromLatin1(t);
    char out[16];
    int n = 0;
    auto two = [&](int at, bool dropZero) {
        if (!dropZero || t.at(at) != '0')
            out[n++] = t.at(at);
        out[n++] = t.at(at + 1);
    };
    two(8, true);
    out[n++] = '.';
    two(5, true);
    out[n++] = '.';
    for (int i = 0; i < 4; ++i)
        out[n++] = t.at(i);
    out[n++] = ' ';
    two(11, true);
    out[n++] = ':';
    two(14, false);
    return QString::fromLatin1(out, n);
}

} // namespace

void openSession(ZConnection &connection) {
    connection.run(QStringLiteral("set names cp1250"));
}

std::vector<Company> loadCompanies(ZConnection &connection) {
    const ResultSet companies =
        connection.run(QStringLiteral("select ico, nazevpodni, posta from adresar "
                                      "order by nazevpodni, ico"));
    // Each application's last change comes with its year: its time, which
    // also orders the changes, and who. Rows come in the index order of
    // (ico, rok), without a temporary table or a sort; a year entered twice
    // is taken once. The last changes are one row per application, found
    // by its id; a database that keeps the history alone has each
    // application's newest entry looked up in the history's index, which
    // costs the server more than the rest of the list.
    const QString change =
        QStringLiteral("select z.ico, z.rok, c.kdy, c.ucet from zadost_kredit z left join ");
    const bool history = history::kept(connection);
    const ResultSet years = connection.run(
        history::lastChangeKept(connection)
            ? change + QStringLiteral("zadost_kredit_posledni_zmena c on c.zadost_id = z.id "
                                      "order by z.ico, z.rok")
        : history
            ? change + QStringLiteral("zadost_kredit_historie c on c.id = (select p.id from "
                                      "zadost_kredit_historie p where p.zadost_id = z.id "
                                      "order by p.id desc limit 1) order by z.ico, z.rok")
            : QStringLiteral("select distinct ico, rok from zadost_kredit order by ico, rok"));

    std::vector<Company> list;
    list.reserve(companies.rows.size());
    QHash<QString, std::size_t> byIco;
    for (const auto &row : companies.rows) {
        Company c;
        c.ico = text(row.at(0));
        c.name = text(row.at(1));
        c.posta = text(row.at(2));
        c.icoKey = searchKey(c.ico);
        c.nameKey = searchKey(c.name);
        byIco.insert(c.ico, list.size());
        list.push_back(std::move(c));
    }
    QHash<QString, QByteArray> newest; // the time of the company's newest change
    for (const auto &row : years.rows) {
        const auto it = byIco.constFind(text(row.at(0)));
        if (it == byIco.constEnd() || row.at(1).isNull())
            continue;
        Company &c = list[*it];
        const QString year = text(row.at(1));
        const bool again = !c.years.isEmpty() && c.years.front() == year;
        if (!again) {
            c.years.prepend(year); // newest first
            c.changes.prepend(QString());
        }
        if (!history || row.at(2).isNull())
            continue;
        c.changes.front() = shownTime(row.at(2)) + u' ' + cp1250::decode(row.at(3));
        // "yyyy-mm-dd hh:mm:ss.fff": later times sort later.
        QByteArray &time = newest[c.ico];
        if (row.at(2) >= time) { // a tie: the later year
            time = row.at(2);
            c.lastChange = c.changes.front();
        }
    }
    return list;
}

} // namespace varnok::chooser
