#include "chooser/companies.h"

#include "chooser/searchtext.h"
#include "common/codepage.h"
#include "records/connection.h"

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
        Company c{text(row.at(0)), text(row.at(1)), text(row.at(2)), {}, {}, {}};
        c.icoKey = searchKey(c.ico);
        c.nameKey = searchKey(c.name);
        byIco.insert(c.ico, list.size());
        list.push_back(std::move(c));
    }
    for (const auto &row : years.rows) {
        const auto it = byIco.constFind(text(row.at(0)));
        if (it != byIco.constEnd() && !row.at(1).isNull())
            list[*it].years.prepend(text(row.at(1))); // newest first
    }
    return list;
}

} // namespace varnok::chooser
