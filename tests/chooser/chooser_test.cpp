/*
 * Tests the company chooser: the folding of case and Czech diacritics that the filter uses, the
 * launcher's program path and arguments, and the ChooserWindow against a test database. The
 * fixture fills a fresh database with three companies and their application years. It records
 * every SQL statement the connection sends and builds windows whose loader reads through that
 * connection, so F5 sees rows inserted later. Window tests drive the filter edit with key events.
 * They then read back the visible ICO column, the current company and year, and the lines a
 * launched program wrote to a file.
 */
#include "chooser/chooserwindow.h"
#include "chooser/companies.h"
#include "chooser/launcher.h"
#include "chooser/searchtext.h"
#include "common/error.h"
#include "tests/support/adminsql.h"
#include "tests/support/picture.h"
#include "tests/support/testdb.h"
#include "texts/splitfield.h"
#include "texts/textfile.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::chooser;
using varnok::test::TestDatabase;

namespace {

// A small address book: Czech names in Windows-1250 on the server, and
// applications in some years.
class ChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        db = std::make_unique<TestDatabase>();
        connection = db->connect();
        statements.clear();
        connection->addListener([this](const QString &sql) { statements.append(sql); });
        openSession(*connection);
        // The application for '99999999' has no row in adresar, which is why only three companies
        // are listed. The years of 46345701 are inserted out of order (2017, 2016, 2018), so the
        // newest-first order the tests expect comes from the chooser and not from the insertion
        // order.
        const QString rows[] = {
            QStringLiteral("insert into adresar (ico, nazevpodni, posta) values "
                           "('46345701', 'Zemědělské družstvo Příkosice', 'Příkosice'), "
                           "('60112484', 'AGRO Žďár, a.s.', 'Žďár nad Sázavou'), "
                           "('25078267', 'Statek Ústí s.r.o.', 'Ústí nad Orlicí')"),
            QStringLiteral("insert into zadost_kredit (ico, rok) values "
                           "('46345701', 2017), ('46345701', 2016), ('46345701', 2018), "
                           "('60112484', 2018), ('99999999', 2018)"),
        };
        for (const QString &sql : rows)
            connection->run(sql);
        statements.clear();
    }

    // The loader lambda captures this and reads the connection member each time it is called. This
    // is why F5 rereads, and why a window built after the connection member is replaced uses the
    // new connection. Waiting for the window to become active lets focus and key events reach the
    // filter edit. The wait is only an EXPECT, so a timeout is recorded but the window is still
    // returned.
    std::unique_ptr<ChooserWindow> window(const QString &programDir = QString()) {
        auto w = std::make_unique<ChooserWindow>([this] { return loadCompanies(*connection); },
                                                 Launcher(programDir));
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }

    // Types text as the keyboard does, Czech letters included (QTest's
    // key clicks know ASCII only).
    static void type(QWidget *w, const QString &text) {
        for (const QChar c : text) {
            // Qt::Key_unknown carries the character only as event text. sendEvent delivers each
            // event at once, so the filter has updated before the next character is sent.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }

    // Only top-level (company) rows are counted, in list order, with hidden ones skipped. Column 0
    // holds the ICO.
    static QStringList visibleIcos(const ChooserWindow &w) {
        QStringList icos;
        for (int i = 0; i < w.list()->topLevelItemCount(); ++i) {
            if (!w.list()->topLevelItem(i)->isHidden())
                icos << w.list()->topLevelItem(i)->text(0);
        }
        return icos;
    }

    // A stand-in for varnok05: writes its working directory and arguments,
    // one a line, into out.txt beside itself.
    static QString writeStandIn(const QString &dir) {
        const QString path = dir + QStringLiteral("/varnok05");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes pwd first and then each argument on its own line, all into out.tmp,
        // and only then renames it to out.txt. The tests wait for out.txt to exist and then read
        // it, so the rename keeps them from reading a half-written file.
        f.write("#!/bin/sh\n"
                "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$(dirname "
                "\"$0\")/out.tmp\"\n"
                "mv \"$(dirname \"$0\")/out.tmp\" \"$(dirname \"$0\")/out.txt\"\n");
        f.close();
        // Without the owner's execute bit the file could not be started as a program.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    static QStringList readLines(const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Returns an empty list when the file cannot be opened. SkipEmptyParts drops the empty
        // piece after the final newline, so "a\nb\n" gives {"a", "b"}.
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ZConnection> connection;
    QStringList statements;
};

} // namespace

TEST(ChooserSearch, FoldsCaseAndCzechDiacritics) {
    struct Case {
        QString filter;
        bool matches;
    };
    const QString ico = QStringLiteral("46345701");
    const QString name = QStringLiteral("Zemědělské družstvo Příkosice");
    // Each case shows one part of the matching rule. Case and diacritics fold in both directions,
    // and surrounding spaces are trimmed. The ICO matches on an inner piece, so "4634" and "5701"
    // both match. An empty filter matches everything. One extra letter ("prikosy") or one wrong
    // digit makes the match fail.
    const Case cases[] = {
        {QStringLiteral("prikos"), true},
        {QStringLiteral("PŘÍKOS"), true},
        {QStringLiteral("zemedelske druz"), true},
        {QStringLiteral("  Příkosice "), true},
        {QStringLiteral("4634"), true},
        {QStringLiteral("5701"), true},
        {QString(), true},
        {QStringLiteral("prikosy"), false},
        {QStringLiteral("46345702"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchesFilter(c.filter, ico, name), c.matches) << c.filter.toStdString();
    // Every letter is lowercased and loses its mark (Ž→z, Ď→d, Á→a, Ů→u), and the space is kept.
    EXPECT_EQ(searchKey(QStringLiteral("ŽĎÁR Ůů")), QStringLiteral("zdar uu"));
}

// One name for one thing: the list's column of `posta` is headed as the
// main window's label of that field (caption 6 of texty.txt).
TEST(ChooserWindowColumns, ThePostColumnIsNamedAsInTheMainWindow) {
    // The loader returns no companies, so only the header is checked and no database is needed.
    ChooserWindow w([] { return std::vector<Company>(); }, Launcher(QString()));
    const QStringList captions =
        readTextLines(QStringLiteral(VARNOK_SOURCE_DIR "/resources/texty.txt"));
    // Guards captions.at(5) below.
    ASSERT_GE(captions.size(), 6);
    EXPECT_EQ(SplitField(captions.at(0), u';', 0), QStringLiteral("nazevpodni"));
    EXPECT_EQ(SplitField(captions.at(5), u';', 0), QStringLiteral("posta"));
    EXPECT_EQ(w.list()->headerItem()->text(2), SplitField(captions.at(5), u';', 1));
    EXPECT_EQ(w.list()->headerItem()->text(2), QStringLiteral("Pošta"));
}

TEST(ChooserLauncher, ArgumentsAreTheCompanyAndThePickedYear) {
    // Without a year the only argument is the ICO. With a year it is the ICO and then the year.
    EXPECT_EQ(programArguments(QStringLiteral("46345701"), QString()),
              QStringList{QStringLiteral("46345701")});
    EXPECT_EQ(programArguments(QStringLiteral("46345701"), QStringLiteral("2017")),
              (QStringList{QStringLiteral("46345701"), QStringLiteral("2017")}));
    // The program path is the directory with "varnok05" appended, so the directory must end with a
    // slash.
    EXPECT_EQ(Launcher(QStringLiteral("/opt/varnok05/bin/")).program(),
              QStringLiteral("/opt/varnok05/bin/varnok05"));
}

TEST_F(ChooserTest, ListsCompaniesWithTownAndYearsAndSendsOnlySelects) {
    auto w = window();
    QTreeWidget *list = w->list();
    ASSERT_EQ(list->topLevelItemCount(), 3); // the application without a company is not listed
    // Ordered by name, in the server's Czech collation.
    QTreeWidgetItem *agro = list->topLevelItem(0);
    EXPECT_EQ(agro->text(0), QStringLiteral("60112484"));
    EXPECT_EQ(agro->text(1), QStringLiteral("AGRO Žďár, a.s."));
    EXPECT_EQ(agro->text(2), QStringLiteral("Žďár nad Sázavou"));
    // A single year shows alone, with no separator.
    EXPECT_EQ(agro->text(3), QStringLiteral("2018"));
    QTreeWidgetItem *zd = list->topLevelItem(2);
    EXPECT_EQ(zd->text(1), QStringLiteral("Zemědělské družstvo Příkosice"));
    // Newest first, in the summary and in the year lines (made when the
    // company is unfolded).
    EXPECT_EQ(zd->text(3), QStringLiteral("2018, 2017, 2016"));
    // Year rows are made only when the company is unfolded, yet the indicator shows from the
    // start. Statek, at index 1, has no applications, so it gets no indicator and stays childless
    // after unfolding.
    EXPECT_EQ(zd->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    zd->setExpanded(true);
    ASSERT_EQ(zd->childCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(zd->child(i)->text(3), QString::number(2018 - i));
    EXPECT_EQ(list->topLevelItem(1)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    list->topLevelItem(1)->setExpanded(true);
    EXPECT_EQ(list->topLevelItem(1)->childCount(), 0);

    // Opening the window and unfolding rows send only selects and the character-set statement. The
    // non-empty check below makes sure the listener really recorded something, so the loop is not
    // passing on an empty list.
    for (const QString &sql : std::as_const(statements)) {
        EXPECT_TRUE(sql.startsWith(QStringLiteral("select ")) ||
                    sql == QStringLiteral("set names cp1250"))
            << sql.toStdString();
    }
    EXPECT_FALSE(statements.isEmpty());
}

TEST_F(ChooserTest, TypingFiltersOnIcoOrNameWithoutCaseOrDiacritics) {
    auto w = window();
    // The filter edit has focus on opening, so typing goes straight to it.
    EXPECT_EQ(QApplication::focusWidget(), w->filterEdit());
    struct Case {
        QString typed;
        QStringList shown;
    };
    const Case cases[] = {
        {QStringLiteral("prikos"), {QStringLiteral("46345701")}},
        {QStringLiteral("ZDAR"), {QStringLiteral("60112484")}},
        {QStringLiteral("ústí"), {QStringLiteral("25078267")}},
        {QStringLiteral("6011"), {QStringLiteral("60112484")}},
        // The town is not searched: "Sázavou" is only in AGRO's town.
        {QStringLiteral("sazavou"), {}},
        {QString(),
         {QStringLiteral("60112484"), QStringLiteral("25078267"), QStringLiteral("46345701")}},
    };
    for (const Case &c : cases) {
        // Clearing before each case keeps the typed texts from piling up. With the empty text all
        // three companies show, in name order.
        w->filterEdit()->clear();
        type(w->filterEdit(), c.typed);
        EXPECT_EQ(visibleIcos(*w), c.shown) << c.typed.toStdString();
        // The first company shown is current, ready for Enter.
        EXPECT_EQ(w->selectedIco(), c.shown.value(0)) << c.typed.toStdString();
    }
}

TEST_F(ChooserTest, ArrowsFromTheFilterPickACompanyOrOneOfItsYears) {
    auto w = window();
    // The first match is current after typing. The two Downs move it from AGRO to Statek and then
    // to the cooperative, while focus stays in the edit.
    QTest::keyClicks(w->filterEdit(), QStringLiteral("s"));
    // "s" is in every name: AGRO first, then Statek, then the cooperative.
    QTest::keyClick(w->filterEdit(), Qt::Key_Down);
    QTest::keyClick(w->filterEdit(), Qt::Key_Down);
    EXPECT_EQ(w->selectedIco(), QStringLiteral("46345701"));
    EXPECT_EQ(w->selectedYear(), QString());
    // After Ctrl+Right unfolds the company, the first Down reaches 2018 and the second reaches
    // 2017. While a company line is current, the year is empty.
    QTest::keyClick(w->filterEdit(), Qt::Key_Right, Qt::ControlModifier); // unfold
    QTest::keyClick(w->filterEdit(), Qt::Key_Down);
    QTest::keyClick(w->filterEdit(), Qt::Key_Down);
    EXPECT_EQ(w->selectedIco(), QStringLiteral("46345701"));
    EXPECT_EQ(w->selectedYear(), QStringLiteral("2017"));
    EXPECT_EQ(QApplication::focusWidget(), w->filterEdit());
    // The arrow keys move through the list without changing the typed text.
    EXPECT_EQ(w->filterEdit()->text(), QStringLiteral("s"));
}

TEST_F(ChooserTest, EnterAndDoubleClickStartTheProgramInItsDirectory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // canonicalFilePath resolves symbolic links so the expected directory can match what the
    // script prints. The trailing slash is there because the Launcher appends the program name.
    // chopped(1) removes the slash again when the directory is compared with pwd's output.
    const QString programDir = QFileInfo(dir.path()).canonicalFilePath() + u'/';
    writeStandIn(dir.path());
    const QString out = dir.path() + QStringLiteral("/out.txt");
    auto w = window(programDir);
    ASSERT_EQ(w->launcher().program(), programDir + QStringLiteral("varnok05"));

    // Enter in the filter: the company alone.
    QTest::keyClicks(w->filterEdit(), QStringLiteral("prikos"));
    QTest::keyClick(w->filterEdit(), Qt::Key_Return);
    // The program runs as a separate process, so the test polls for its output for up to ten
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
    EXPECT_EQ(readLines(out), (QStringList{programDir.chopped(1), QStringLiteral("46345701")}));
    EXPECT_TRUE(w->isVisible()); // stays open for the next company
    // Removing the file lets the second wait detect only the output of the second launch.
    QFile::remove(out);

    // Double click on a year's line: company and year.
    QTreeWidgetItem *company =
        w->list()->findItems(QStringLiteral("46345701"), Qt::MatchExactly, 0).value(0);
    ASSERT_NE(company, nullptr);
    company->setExpanded(true);
    // Years are newest first, so child 1 is 2017.
    QTreeWidgetItem *year = company->child(1);
    const QRect rect = w->list()->visualItemRect(year);
    ASSERT_TRUE(rect.isValid());
    // The single click makes the year line current before the double click.
    QTest::mouseClick(w->list()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(w->list()->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
    EXPECT_EQ(readLines(out), (QStringList{programDir.chopped(1), QStringLiteral("46345701"),
                                           QStringLiteral("2017")}));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ChooserTest, NothingStartsWithoutAMatchAndAMissingProgramIsReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto w = window(dir.path() + u'/'); // no varnok05 there
    QTest::keyClicks(w->filterEdit(), QStringLiteral("neexistuje"));
    // With no match there is no current company, so startSelected does nothing and throws nothing.
    EXPECT_NO_THROW(w->startSelected()); // nothing selected: nothing to start
    w->filterEdit()->clear();
    QTest::keyClicks(w->filterEdit(), QStringLiteral("agro"));
    // A missing program raises Error. Its message names the full path: the directory with its
    // trailing slash, followed by varnok05.
    try {
        w->startSelected();
        ADD_FAILURE() << "started a program that does not exist";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Program %1varnok05 nelze spustit. Správce musí program "
                                 "přeinstalovat (balíček varnok05).")
                      .arg(dir.path() + u'/'));
    }
}

// The main window's colours: light blue around the list, dark-blue text.
TEST_F(ChooserTest, DrawsTheWindowsColours) {
    auto w = window();
    // The hint is the first QLabel found. The label's commonest colour must be the window
    // background. Its darkest pixel is checked with inkOf against the dark-blue text colour on the
    // light-blue ground.
    const test::Picture shot(w.get());
    EXPECT_COLOUR(shot.own(w.get()), QColor(208, 218, 249), "background");
    auto *hint = w->findChild<QLabel *>();
    ASSERT_TRUE(hint);
    EXPECT_COLOUR(shot.commonest(hint), QColor(208, 218, 249), "hint");
    EXPECT_TRUE(test::inkOf(shot.darkest(hint), QColor(16, 50, 150), QColor(208, 218, 249)))
        << "hint";
}

TEST_F(ChooserTest, F5ReadsTheListAgainKeepingFilterAndCompany) {
    auto w = window();
    QTest::keyClicks(w->filterEdit(), QStringLiteral("agro"));
    // These rows are added while the window is open, so they can only appear through F5. The
    // filter "agro" stays applied after the reload, and Agrosad is listed after AGRO in name
    // order. AGRO stays current, its summary becomes "2019, 2018", and its year rows are rebuilt
    // with 2019 first.
    connection->run(
        QStringLiteral("insert into zadost_kredit (ico, rok) values ('60112484', 2019)"));
    connection->run(QStringLiteral(
        "insert into adresar (ico, nazevpodni, posta) values ('11111111', 'Agrosad', 'Brno')"));
    QTest::keyClick(w->filterEdit(), Qt::Key_F5);
    EXPECT_EQ(visibleIcos(*w),
              (QStringList{QStringLiteral("60112484"), QStringLiteral("11111111")}));
    EXPECT_EQ(w->selectedIco(), QStringLiteral("60112484"));
    EXPECT_EQ(w->list()->topLevelItem(0)->text(3), QStringLiteral("2019, 2018"));
    w->list()->topLevelItem(0)->setExpanded(true);
    ASSERT_EQ(w->list()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(w->list()->topLevelItem(0)->child(0)->text(3), QStringLiteral("2019"));
}

TEST_F(ChooserTest, NamesAndNumbersAreFoldedOnceWhenTheListIsRead) {
    // loadCompanies stores the folded ICO and name (icoKey, nameKey) with each company. The window
    // filters on these stored keys instead of folding every name on each keystroke.
    const std::vector<Company> companies = loadCompanies(*connection);
    ASSERT_EQ(companies.size(), 3u);
    for (const Company &c : companies) {
        EXPECT_EQ(c.icoKey, searchKey(c.ico)) << c.ico.toStdString();
        EXPECT_EQ(c.nameKey, searchKey(c.name)) << c.ico.toStdString();
    }
    EXPECT_EQ(companies.at(0).nameKey, QStringLiteral("agro zdar, a.s."));
    EXPECT_EQ(companies.at(2).nameKey, QStringLiteral("zemedelske druzstvo prikosice"));

    // The keys are those of the list last read: a renamed company is found
    // by its new name after F5, and no longer by the old one.
    auto w = window();
    // The rename is made after the list was read. Until F5, "ŘEPÍN" finds nothing. After F5 it
    // finds Statek, and the old name's "usti" no longer matches.
    connection->run(
        QStringLiteral("update adresar set nazevpodni = 'Statek Řepín' where ico = '25078267'"));
    type(w->filterEdit(), QStringLiteral("ŘEPÍN"));
    EXPECT_EQ(visibleIcos(*w), QStringList());
    QTest::keyClick(w->filterEdit(), Qt::Key_F5);
    EXPECT_EQ(visibleIcos(*w), QStringList{QStringLiteral("25078267")});
    w->filterEdit()->clear();
    type(w->filterEdit(), QStringLiteral("usti"));
    EXPECT_EQ(visibleIcos(*w), QStringList());
}

TEST(ChooserSearch, CharacterByCharacterFoldingEqualsFoldingTheText) {
    // The quick path (Latin letters, one character at a time) against the
    // whole text decomposed and folded, for every character it covers, in
    // words and with a combining mark after a letter.
    const auto fold = [](const QString &text) {
        // The reference fold decomposes the text (NFD), drops non-spacing marks and then
        // case-folds the whole string.
        const QString d = text.normalized(QString::NormalizationForm_D);
        QString key;
        for (const QChar c : d)
            if (c.category() != QChar::Mark_NonSpacing)
                key.append(c);
        return key.toCaseFolded();
    };
    // Each character from U+0000 to U+024F is placed between "a" and "Ž", so it is folded in the
    // middle of a text and not alone.
    for (char16_t c = 0; c < 0x250; ++c) {
        const QString text = QStringLiteral("a") + QChar(c) + QStringLiteral("Ž");
        EXPECT_EQ(searchKey(text), fold(text)) << int(c);
    }
    // These texts add a combining mark after a letter, both already composed and decomposed. They
    // also cover Greek and Cyrillic, ß and the empty string.
    for (const QString &text :
         {QStringLiteral("Zemědělské družstvo Příkosice"), QStringLiteral("ŘEŽÁBEK Ůžasný ß"),
          QStringLiteral("Cafe\u0301 Ȑ"), QString::fromUtf16(u"Ca\u0301fe\u0308"),
          QStringLiteral("Ελλάδα Москва"), QString()})
        EXPECT_EQ(searchKey(text), fold(text)) << text.toStdString();
}

TEST(ChooserSearch, PrefoldedKeysMatchAsTheTypedTextDoes) {
    const QString ico = QStringLiteral("60112484"), name = QStringLiteral("AGRO Žďár, a.s.");
    for (const QString &typed :
         {QStringLiteral("žďár"), QStringLiteral("ZDAR"), QStringLiteral(" Žďár, "),
          QStringLiteral("agro zdar"), QStringLiteral("0112"), QStringLiteral("zdarr"),
          QStringLiteral("Ž Ď"), QString()}) {
        // Folding the trimmed typed text and the two fields separately, then matching the keys,
        // must give the same answer as matchesFilter on the raw strings. This must hold for every
        // typed text, including misses, "Ž Ď" and the empty text.
        EXPECT_EQ(matchesKeys(searchKey(typed.trimmed()), searchKey(ico), searchKey(name)),
                  matchesFilter(typed, ico, name))
            << typed.toStdString();
    }
    EXPECT_TRUE(matchesKeys(searchKey(QStringLiteral("ŽĎÁR")), searchKey(ico), searchKey(name)));
    EXPECT_FALSE(matchesKeys(searchKey(QStringLiteral("brno")), searchKey(ico), searchKey(name)));
}

TEST_F(ChooserTest, TheUnfoldedCurrentCompanyStaysWhileTypingNarrowsTheList) {
    auto w = window();
    // Same path as the arrow test: two Downs reach the cooperative, Ctrl+Right unfolds it, and one
    // more Down makes 2018 current.
    QTest::keyClicks(w->filterEdit(), QStringLiteral("s"));
    QTest::keyClick(w->filterEdit(), Qt::Key_Down);
    QTest::keyClick(w->filterEdit(), Qt::Key_Down);
    ASSERT_EQ(w->selectedIco(), QStringLiteral("46345701"));
    QTest::keyClick(w->filterEdit(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(w->filterEdit(), Qt::Key_Down); // 2018
    ASSERT_EQ(w->selectedYear(), QStringLiteral("2018"));
    // The filter becomes "sice", which still matches the current company. The company stays
    // current and unfolded, and the same year line stays current.
    QTest::keyClicks(w->filterEdit(), QStringLiteral("ice")); // "sice": only Příkosice
    EXPECT_EQ(visibleIcos(*w), QStringList{QStringLiteral("46345701")});
    EXPECT_EQ(w->selectedIco(), QStringLiteral("46345701"));
    EXPECT_EQ(w->selectedYear(), QStringLiteral("2018"));
    EXPECT_TRUE(w->list()->topLevelItem(0)->isExpanded());
}

// Each application shows its last change, the company its newest: read
// from the last changes kept beside the history, or, in a database that
// keeps the history alone, from the history itself; without the history
// the column stays empty.
TEST_F(ChooserTest, EachApplicationShowsItsLastChangeAndWho) {
    // Two history entries go in, one for 2016 and one for 2017, both earlier and by one account.
    // One later entry, by another account, goes in for 2016 only. So 2017's last change is the
    // earlier entry, and 2016's is the later one. The company's newest is also the later entry,
    // and 2018 has none.
    connection->run(QStringLiteral(
        "insert into zadost_kredit_historie (zadost_id, ico, rok, kdy, ucet, pocitac, druh, "
        "sloupec, stara, nova) select id, ico, rok, '2026-03-04 09:05:00', 'jana', 'pc1', "
        "'ulozeni', 'zadost', '1', '2' from zadost_kredit where ico = '46345701' and rok in "
        "(2016, 2017)"));
    connection->run(QStringLiteral(
        "insert into zadost_kredit_historie (zadost_id, ico, rok, kdy, ucet, pocitac, druh, "
        "sloupec, stara, nova) select id, ico, rok, '2026-05-06 10:07:00', 'petr', 'pc2', "
        "'ulozeni', 'zadost', '2', '3' from zadost_kredit where ico = '46345701' and rok = 2016"));
    // The last changes as the administrator's upgrade fills them from the
    // history: the newest entry's.
    const QString fill = varnok::test::adminStatement(
        QStringLiteral("upgrade.sql"), QStringLiteral("INSERT INTO zadost_kredit_posledni_zmena"));
    ASSERT_FALSE(fill.isEmpty());
    connection->run(fill);
    struct Case {
        const char *what;
        const char *drop;  // before the chooser opens
        const char *reads; // the table its select reads the last changes from
    };
    const Case cases[] = {
        {"the last changes", nullptr, "zadost_kredit_posledni_zmena"},
        {"the history alone", "zadost_kredit_posledni_zmena", "zadost_kredit_historie"},
        {"no history", "zadost_kredit_historie", nullptr},
    };
    // The cases run in order and the drops add up. The second case leaves only the history, and
    // the third leaves neither table.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.drop)
            db->exec(QStringLiteral("drop table ") + QLatin1String(c.drop));
        // A new session: the tables are looked for once per connection.
        connection = db->connect();
        openSession(*connection);
        statements.clear();
        connection->addListener([this](const QString &sql) { statements.append(sql); });
        auto w = window();
        EXPECT_EQ(w->list()->headerItem()->text(4), QStringLiteral("Poslední změna"));
        // The last changes are read from one table of the two (the look
        // for the tables names both).
        QStringList reads = statements;
        // Statements mentioning information_ belong to the look for the tables and are dropped. Of
        // what remains, exactly one of the two table names may appear.
        reads.removeIf([](const QString &s) { return s.contains(QStringLiteral("information_")); });
        const QString sent = reads.join(u'\n');
        if (c.reads) {
            EXPECT_TRUE(sent.contains(QLatin1String(c.reads))) << sent.toStdString();
            EXPECT_NE(sent.contains(QStringLiteral("historie")),
                      sent.contains(QStringLiteral("posledni_zmena")))
                << sent.toStdString();
        }
        QTreeWidgetItem *zd = w->list()->topLevelItem(2);
        // Index 2 is the cooperative in name order. A change shows as day.month.year without
        // leading zeros, then hours:minutes and the account.
        EXPECT_EQ(zd->text(4), c.reads ? QStringLiteral("6.5.2026 10:07 petr") : QString());
        zd->setExpanded(true);
        ASSERT_EQ(zd->childCount(), 3);
        EXPECT_EQ(zd->child(0)->text(4), QString()); // 2018: nothing recorded
        EXPECT_EQ(zd->child(1)->text(4),
                  c.reads ? QStringLiteral("4.3.2026 9:05 jana") : QString());
        EXPECT_EQ(zd->child(2)->text(4),
                  c.reads ? QStringLiteral("6.5.2026 10:07 petr") : QString());
        // AGRO's application has no history entries, so its column is empty.
        EXPECT_EQ(w->list()->topLevelItem(0)->text(4), QString());
        // Each company carries one change entry per year, even when the entry is empty or neither
        // table exists.
        for (const Company &company : loadCompanies(*connection))
            EXPECT_EQ(company.changes.size(), company.years.size());
    }
}
