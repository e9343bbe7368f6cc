#include "chooser/companies.h"

#include "chooser/searchtext.h"
#include "common/codepage.h"
#include "records/connection.h"
#include "records/history.h"

#include <QDateTime>

#include <QHash>

namespace varnok::chooser {

namespace {

QString text(const QByteArray &value) {
    return cp1250::decode(value).trimmed();
}

} // namespace

void openSession(ZConnection &connection) {
    connection.run(QStringLiteral("set names cp1250"));
}

std::vector<Company> loadCompanies(ZConnection &connection) {
    const ResultSet companies =
        connection.run(QStringLiteral("select ico, nazevpodni, posta from adresar "
                                      "order by nazevpodni, ico"));
    const ResultSet years = connection.run(
        QStringLiteral("select distinct ico, rok from zadost_kredit order by ico, rok"));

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
    // The newest entry of each application: one look into the history's
    // index per application.
    QHash<QString, std::pair<double, QString>> changed; // "ico/rok"
    if (history::kept(connection)) {
        const ResultSet last = connection.run(QStringLiteral(
            "select z.ico, z.rok, unix_timestamp(h.kdy), h.ucet from (select zadost_id, "
            "max(id) as posledni from zadost_kredit_historie group by zadost_id) p join "
            "zadost_kredit_historie h on h.id = p.posledni join zadost_kredit z on z.id = "
            "p.zadost_id"));
        for (const auto &row : last.rows) {
            const double when = row.at(2).toDouble();
            const QString shown = QDateTime::fromMSecsSinceEpoch(qint64(when * 1000.0))
                                      .toString(QStringLiteral("d.M.yyyy H:mm")) +
                                  u' ' + text(row.at(3));
            changed.insert(text(row.at(0)) + u'/' + text(row.at(1)), {when, shown});
        }
    }
    QHash<QString, double> newest;
    for (const auto &row : years.rows) {
        const auto it = byIco.constFind(text(row.at(0)));
        if (it == byIco.constEnd() || row.at(1).isNull())
            continue;
        Company &c = list[*it];
        const QString year = text(row.at(1));
        const auto change = changed.constFind(c.ico + u'/' + year);
        c.years.prepend(year); // newest first
        c.changes.prepend(change == changed.constEnd() ? QString() : change->second);
        if (change != changed.constEnd() && change->first > newest.value(c.ico, -1)) {
            newest.insert(c.ico, change->first);
            c.lastChange = change->second;
        }
    }
    return list;
}

} // namespace varnok::chooser
