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

// A change as the list shows it, "d.M.yyyy H:mm account", from its time as
// the server sends it, "yyyy-mm-dd hh:mm:ss.fff": cut out of the text,
// which for 60 000 rows costs less than the server's date_format or a
// QDateTime each.
QString changeText(const QByteArray &t, const QString &account) {
    QString shown;
    if (t.size() < 16) {
        shown = QString::fromLatin1(t);
        return shown + u' ' + account;
    }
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
    shown.reserve(n + 1 + account.size());
    shown.append(QLatin1String(out, n));
    shown.append(u' ');
    shown.append(account);
    return shown;
}

// Texts that repeat over many rows (years, accounts), decoded once each.
class Repeated {
public:
    explicit Repeated(bool trim) : m_trim(trim) {}
    const QString &operator()(const QByteArray &bytes) {
        auto it = m_texts.constFind(bytes);
        if (it == m_texts.constEnd())
            it = m_texts.insert(bytes, m_trim ? text(bytes) : cp1250::decode(bytes));
        return *it;
    }

private:
    bool m_trim;
    QHash<QByteArray, QString> m_texts;
};

} // namespace

void openSession(ZConnection &connection) {
    connection.run(QStringLiteral("set names cp1250"));
}

std::vector<Company> loadCompanies(ZConnection &connection) {
    const ResultSet companies =
        connection.run(QStringLiteral("select ico, nazevpodni, posta from adresar "
                                      "order by nazevpodni, ico"));
    // Each application's year with its last change: its time, which also
    // orders the changes, and who. Rows come in the index order of (ico,
    // rok), without a temporary table or a sort; a year entered twice is
    // taken once. The last changes are one row per application, read in
    // the order of their key and joined here by the application's id: the
    // server's look-up per application would cost it more than both reads.
    // A database that keeps the history alone has each application's
    // newest entry looked up in the history's index, which costs the server
    // more than the rest of the list.
    const bool history = history::kept(connection);
    const bool lastChanges = history::lastChangeKept(connection);
    const ResultSet years = connection.run(
        lastChanges ? QStringLiteral("select ico, rok, id from zadost_kredit order by ico, rok")
        : history
            ? QStringLiteral("select z.ico, z.rok, c.kdy, c.ucet from zadost_kredit z left join "
                             "zadost_kredit_historie c on c.id = (select p.id from "
                             "zadost_kredit_historie p where p.zadost_id = z.id order by p.id "
                             "desc limit 1) order by z.ico, z.rok")
            : QStringLiteral("select distinct ico, rok from zadost_kredit order by ico, rok"));
    ResultSet last;
    QHash<QByteArray, const std::vector<QByteArray> *> lastChangeOf; // by the application's id
    if (lastChanges) {
        last = connection.run(
            QStringLiteral("select zadost_id, kdy, ucet from zadost_kredit_posledni_zmena"));
        lastChangeOf.reserve(qsizetype(last.rows.size()));
        for (const auto &row : last.rows)
            lastChangeOf.insert(row.at(0), &row);
    }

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
    // The time of each company's newest change: "yyyy-mm-dd hh:mm:ss.fff",
    // later times sort later.
    std::vector<QByteArray> newest(list.size());
    Repeated yearText(true), accountText(false);
    // A company's rows come one after another: its number is looked up
    // once for them all.
    const QByteArray *ico = nullptr;
    const std::size_t unknown = list.size();
    std::size_t at = unknown;
    for (const auto &row : years.rows) {
        if (!ico || row.at(0) != *ico) {
            ico = &row.at(0);
            at = byIco.value(text(*ico), unknown);
        }
        if (at == unknown || row.at(1).isNull())
            continue;
        Company &c = list[at];
        const QString &year = yearText(row.at(1));
        const bool again = !c.years.isEmpty() && c.years.front() == year;
        if (!again) {
            c.years.prepend(year); // newest first
            c.changes.prepend(QString());
        }
        if (!history)
            continue;
        // The time and the account: of the application's last change, or
        // from its row.
        const std::vector<QByteArray> *change =
            lastChanges ? lastChangeOf.value(row.at(2)) : nullptr;
        if (lastChanges && !change)
            continue;
        const QByteArray *time = change ? &change->at(1) : &row.at(2);
        const QByteArray *account = change ? &change->at(2) : &row.at(3);
        if (time->isNull())
            continue;
        c.changes.front() = changeText(*time, accountText(*account));
        if (*time >= newest[at]) { // a tie: the later year
            newest[at] = *time;
            c.lastChange = c.changes.front();
        }
    }
    return list;
}

} // namespace varnok::chooser
