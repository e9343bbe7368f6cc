/*
 * Checks readYearTabs against a table of configuration texts, each written in turn into the same
 * temporary file. An accepted text must give exactly the listed tabs, in that order. A refused
 * text must throw an Error whose message contains the case's part, names the file's path and ends
 * by saying the built-in tabs stay. The current year is passed as 2026, so the Poslednich cases
 * count back from it. A file that does not exist, and builtInYearTabs itself, both give 2016 to
 * 2018.
 */
#include "app/yeartabs.h"
#include "common/error.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnok;

namespace {

// Builds the inclusive run of years as strings: years(2016, 2018) gives "2016", "2017", "2018",
// and from greater than to gives an empty list.
QStringList years(int from, int to) {
    QStringList list;
    for (int y = from; y <= to; ++y)
        list << QString::number(y);
    return list;
}

} // namespace

TEST(YearTabs, FromTheSectionRokyOrBuiltIn) {
    struct Case {
        const char *file;
        QStringList tabs; // empty: refused
        const char *messagePart;
    };
    // Cases cover no Roky section, a commented-out key, lower-case names with spaces and
    // semicolons as separators, an order kept as written, and the nine-tab limit reached by both
    // keys. With the year 2026, Poslednich=5 counts back to 2022..2026 and Poslednich=1 gives only
    // 2026.
    const Case cases[] = {
        {"", years(2016, 2018), nullptr},
        {"[LogOn]\r\nIP=x\r\n", years(2016, 2018), nullptr},
        {"[Roky]\r\n; Seznam=2020\r\n", years(2016, 2018), nullptr},
        {"[Roky]\r\nSeznam=2022,2023,2024\r\n", years(2022, 2024), nullptr},
        {"[roky]\r\nseznam = 2024; 2025 2026 \r\n", years(2024, 2026), nullptr},
        {"[Roky]\r\nSeznam=2026,2019\r\n",
         {QStringLiteral("2026"), QStringLiteral("2019")},
         nullptr},
        {"[Roky]\r\nSeznam=2018\r\n", years(2018, 2018), nullptr},
        {"[Roky]\r\nSeznam=2010,2011,2012,2013,2014,2015,2016,2017,2018\r\n", years(2010, 2018),
         nullptr},
        {"[Roky]\r\nPoslednich=5\r\n", years(2022, 2026), nullptr},
        {"[Roky]\r\nPoslednich=1\r\n", years(2026, 2026), nullptr},
        {"[Roky]\r\nPoslednich=9\r\n", years(2018, 2026), nullptr},
        {"[Roky]\r\nSeznam=2010,2011,2012,2013,2014,2015,2016,2017,2018,2019\r\n",
         {},
         "jmenuje 10 roků, vedle názvu firmy se vejde nejvýše 9 záložek"},
        {"[Roky]\r\nPoslednich=10\r\n", {}, "Poslednich=10: má být počet roků od 1 do 9."},
        {"[Roky]\r\nPoslednich=0\r\n", {}, "Poslednich=0"},
        {"[Roky]\r\nPoslednich=pet\r\n", {}, "Poslednich=pet"},
        {"[Roky]\r\nPoslednich=\r\n", {}, "Poslednich=:"},
        {"[Roky]\r\nSeznam=\r\n", {}, "klíč Seznam nejmenuje žádný rok."},
        {"[Roky]\r\nSeznam=2020,20x1\r\n", {}, "„20x1“ v klíči Seznam není rok"},
        {"[Roky]\r\nSeznam=2020,26\r\n", {}, "„26“ v klíči Seznam není rok"},
        {"[Roky]\r\nSeznam=2020,2021,2020\r\n", {}, "rok 2020 je v klíči Seznam dvakrát."},
        {"[Roky]\r\nSeznam=2020\r\nPoslednich=3\r\n",
         {},
         "klíče Seznam a Poslednich nelze použít zároveň."},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("varnok05.ini"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(path);
        // Truncate so that a shorter text does not keep the tail of the previous case's file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        f.close();
        // A null messagePart marks a case that must be accepted; its tabs are compared with the
        // result as an ordered list.
        if (!c.messagePart) {
            EXPECT_EQ(readYearTabs(path, 2026), c.tabs);
            continue;
        }
        try {
            readYearTabs(path, 2026);
            ADD_FAILURE() << "accepted";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            // Whatever the refusal, the message ends with the same fallback, the list
            // builtInYearTabs returns.
            EXPECT_TRUE(
                e.message().endsWith(QStringLiteral("Záložky roků zůstávají 2016, 2017, 2018.")))
                << e.message().toStdString();
        }
    }
    // A nonexistent file is not an error: it falls back to the built-in tabs like a file without
    // the section.
    EXPECT_EQ(readYearTabs(dir.filePath(QStringLiteral("missing.ini")), 2026), years(2016, 2018));
    EXPECT_EQ(builtInYearTabs(), years(2016, 2018));
}
