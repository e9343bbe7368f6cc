/*
 * Turns a server's refusal for a missing right into a message that names the right. For each of
 * four error codes, a regular expression pulls the command, table, column or database out of the
 * server's text, and lastName trims those names. Where the text names no right, firstWords reads
 * the statement instead. Any other code gives an empty string.
 */
#include "records/privileges.h"

#include "common/messages.h"

#include <QRegularExpression>

namespace varnok {

namespace {

// `db`.`table` or 'table' as the server writes it: the last name.
QString lastName(const QString &quoted) {
    // section(-1) keeps what follows the last dot, so `sklad`.`zadost` becomes `zadost` before the
    // backticks and quotes are removed.
    QString name = quoted.section(u'.', -1);
    name.remove(u'`');
    name.remove(u'\'');
    return name;
}

QString firstWords(const QString &sql, int count) {
    // simplified() turns runs of whitespace, newlines included, into single blanks, so the first
    // count blank-separated sections are the first count words. For example, "CREATE
    // TEMPORARY\nTABLE t" with count 3 gives "create temporary table".
    return sql.simplified().section(u' ', 0, count - 1).toLower();
}

} // namespace

QString missingRightMessage(int code, const QString &serverText, const QString &sql) {
    QString right;
    switch (code) {
    case 1142: { // ER_TABLEACCESS_DENIED_ERROR: "%s command denied ... for table %s"
        static const QRegularExpression re(
            QStringLiteral("^(\\w+) command denied to user .* for table (\\S+)"));
        // When the text does not match, a fixed phrase stands in for the command and table.
        const auto m = re.match(serverText);
        right = m.hasMatch() ? QStringLiteral("%1 na tabulce %2")
                                   .arg(m.captured(1).toUpper(), lastName(m.captured(2)))
                             : QStringLiteral("k tabulce");
        break;
    }
    case 1143: { // ER_COLUMNACCESS_DENIED_ERROR: "... for column %s in table %s"
        static const QRegularExpression re(
            QStringLiteral("^(\\w+) command denied to user .* for column (\\S+) in table (\\S+)"));
        const auto m = re.match(serverText);
        right = m.hasMatch() ? QStringLiteral("%1 na sloupci %2 tabulky %3")
                                   .arg(m.captured(1).toUpper(), lastName(m.captured(2)),
                                        lastName(m.captured(3)))
                             : QStringLiteral("ke sloupci");
        break;
    }
    case 1044: { // ER_DBACCESS_DENIED_ERROR: "... to database %s"
        // The text names no right; the statement does.
        static const QRegularExpression re(QStringLiteral("to database (\\S+)"));
        const auto m = re.match(serverText);
        const QString database = m.hasMatch() ? lastName(m.captured(1)) : QString();
        // Only a statement that begins with these three words is reported as lacking the
        // temporary-table right.
        right = firstWords(sql, 3) == QLatin1String("create temporary table")
                    ? QStringLiteral("CREATE TEMPORARY TABLES")
                    : QStringLiteral("k databázi");
        if (!database.isEmpty())
            right += QStringLiteral(" v databázi %1").arg(database);
        break;
    }
    case 1227: { // ER_SPECIFIC_ACCESS_DENIED_ERROR: "you need ... the %s privilege(s)"
        // The greedy group runs to the last " privilege", so "the RELOAD privilege(s)" gives
        // "RELOAD".
        static const QRegularExpression re(QStringLiteral("the (.+) privilege"));
        const auto m = re.match(serverText);
        right = m.hasMatch() ? m.captured(1) : QStringLiteral("pro tuto operaci");
        break;
    }
    default:
        return QString();
    }
    // The server's full text goes in as well as the right.
    return msg::format(msg::Id::MissingRight, {right, serverText});
}

} // namespace varnok
