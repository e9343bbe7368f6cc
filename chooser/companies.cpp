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

} // namespace

void openSession(ZConnection &connection) {
    connection.run(QStringLiteral("set names cp1250"));
}

std::vector<Company> loadCompanies(ZConnection &connection) {
    const ResultSet companies =
        connection.run(QStringLiteral("select ico, nazevpodni, posta from adresar "
                                      "order by nazevpodni, ico"));
    // With a change history, each application's newest entry comes with its
    // year: one look into the history's index per application, formatted by
    // the server (60 000 dates converted here would cost more than the rest
    // of the list). Rows come in the index order of (ico, rok), without a
    // temporary table or a sort; a year entered twice is taken once.
    const bool history = history::kept(connection);
    const ResultSet years = connection.run(
        history ? QStringLiteral(
                      "select z.ico, z.rok, h.id, concat(date_format(h.kdy, '%e.%c.%Y %k:%i'), "
                      "' ', h.ucet) from zadost_kredit z left join zadost_kredit_historie h on "
                      "h.id = (select p.id from zadost_kredit_historie p where p.zadost_id = z.id "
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
    QHash<QString, qulonglong> newest; // the company's newest entry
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
        c.changes.front() = cp1250::decode(row.at(3));
        const qulonglong id = row.at(2).toULongLong();
        if (id > newest.value(c.ico, 0)) {
            newest.insert(c.ico, id);
            c.lastChange = c.changes.front();
        }
    }
    return list;
}

} // namespace varnok::chooser
