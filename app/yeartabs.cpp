/*
 * Reads section Roky and returns the tab years in one of three ways. A Seznam list is checked
 * entry by entry. A Poslednich count is expanded to the years ending at currentYear. Without
 * either key the built-in three years are used. Each refusal throws YearTabsError with the file
 * path and a reason, which callers can tell apart from the ini file's own read error.
 */
#include "app/yeartabs.h"

#include "app/inifile.h"
#include "common/error.h"
#include "common/messages.h"

#include <QDir>
#include <QRegularExpression>

namespace varnok {

namespace {

const QString kSection = QStringLiteral("Roky");
const QString kList = QStringLiteral("Seznam");
const QString kLast = QStringLiteral("Poslednich");

[[noreturn]] void refuse(const QString &iniPath, const QString &why) {
    throw YearTabsError(
        msg::format(msg::Id::YearTabsRefused, {QDir::toNativeSeparators(iniPath), why}));
}

QStringList listed(const QString &iniPath, const QString &value) {
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    static const QRegularExpression year(QStringLiteral("^[0-9]{4}$"));
    const QStringList years = value.split(separators, Qt::SkipEmptyParts);
    if (years.isEmpty())
        refuse(iniPath, QStringLiteral("klíč Seznam nejmenuje žádný rok."));
    for (qsizetype i = 0; i < years.size(); ++i) {
        if (!year.match(years[i]).hasMatch())
            refuse(iniPath,
                   QStringLiteral("„%1“ v klíči Seznam není rok (čtyři číslice).").arg(years[i]));
        // indexOf finds the first equal entry, so a repeated year is refused at its second
        // occurrence.
        if (years.indexOf(years[i]) != i)
            refuse(iniPath, QStringLiteral("rok %1 je v klíči Seznam dvakrát.").arg(years[i]));
    }
    // The length is checked after the loop, so a malformed or repeated year is reported before a
    // list that is too long.
    if (years.size() > kMaxYearTabs)
        refuse(iniPath, QStringLiteral("klíč Seznam jmenuje %1 roků, vedle názvu firmy se vejde "
                                       "nejvýše %2 záložek.")
                            .arg(years.size())
                            .arg(kMaxYearTabs));
    return years;
}

QStringList lastYears(const QString &iniPath, const QString &value, int currentYear) {
    bool ok = false;
    const int count = value.toInt(&ok);
    // A non-number, zero or a count above the limit is refused.
    if (!ok || count < 1 || count > kMaxYearTabs)
        refuse(iniPath, QStringLiteral("Poslednich=%1: má být počet roků od 1 do %2.")
                            .arg(value)
                            .arg(kMaxYearTabs));
    QStringList years;
    // For example, Poslednich=5 with currentYear 2024 gives 2020 through 2024, oldest first.
    for (int y = currentYear - count + 1; y <= currentYear; ++y)
        years << QString::number(y);
    return years;
}

} // namespace

QStringList builtInYearTabs() {
    return {QStringLiteral("2016"), QStringLiteral("2017"), QStringLiteral("2018")};
}

QStringList readYearTabs(const QString &iniPath, int currentYear) {
    const IniFile ini(iniPath);
    // A key written with nothing after the '=' is there, and names no year.
    const QString absent(1, QChar(0));
    // Comparing against the NUL default rather than an empty string keeps "Seznam=" from falling
    // back silently; the empty value reaches listed and is refused.
    const QString list = ini.readString(kSection, kList, absent);
    const QString last = ini.readString(kSection, kLast, absent);
    // Having both keys is refused even when each of them would be valid on its own.
    if (list != absent && last != absent)
        refuse(iniPath, QStringLiteral("klíče Seznam a Poslednich nelze použít zároveň."));
    if (list != absent)
        return listed(iniPath, list);
    if (last != absent)
        return lastYears(iniPath, last, currentYear);
    // This is reached only when neither key is present.
    return builtInYearTabs();
}

} // namespace varnok
