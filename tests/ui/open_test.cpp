// Opening, generating and switching the year's application through the
// real window, with the statements compared as the server receives them.
#include "app/inifile.h"
#include "app/state.h"
#include "records/query.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// This builds a select exactly as the form sends it, with the company and the year inside double
// quotes. The tests compare whole statement strings, so the spacing and quoting have to match
// character for character.
QString sel(const QString &ico, int year) {
    return QStringLiteral("select * from zadost_kredit where ico = \"%1\" and rok = \"%2\"")
        .arg(ico)
        .arg(year);
}
const QString kStart = QStringLiteral("start transaction");

// The fixture's address book holds company 123 (kodpar 77, dealer 12) and company 456. dealertopc
// names dealer 12 "Sever" and dealer 13 "Jih". The generation therefore turns company 123's dealer
// into "Sever/12".
class OpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        fx = std::make_unique<FormFixture>();
        db().exec(QStringLiteral(
            "insert into adresar (ico, kodpar, nazevpodni, ulicecislo, posta, psc, kod_platce, "
            "partner, dealer, "
            "telefon, emailobj) values ('123', '77', 'Statek Kouřim a.s.', 'Náměstí 1', 'Kouřim', "
            "'28161', 'P1', "
            "'Jan Novák', '12', '321 000 111', 'statek@kourim.cz'), ('456', '5', 'Agro Třeboň', "
            "'Hlavní 2', "
            "'Třeboň', '37901', 'P2', 'Eva Malá', '99', '384 000 222', 'agro@trebon.cz')"));
        db().exec(QStringLiteral(
            "insert into dealertopc (dealer, jmeno) values ('12', 'Sever'), ('13', 'Jih')"));
    }
    void TearDown() override { fx.reset(); }
    TestDatabase &db() { return fx->db(); }
    // Each extra part gets its leading ", " only when it is not empty. For example, addRow("123",
    // 2017, "zavazky", "5") sends "insert into zadost_kredit (ico, rok, nazevpodni, zavazky)
    // values ('123', 2017, 'Statek Kouřim a.s.', 5)".
    void addRow(const QString &ico, int year, const QString &extraCols = QString(),
                const QString &extraVals = QString()) {
        db().exec(
            QStringLiteral("insert into zadost_kredit (ico, rok, nazevpodni%1) values ('%2', %3, "
                           "'Statek Kouřim a.s.'%4)")
                .arg(extraCols.isEmpty() ? QString() : QStringLiteral(", ") + extraCols, ico)
                .arg(year)
                .arg(extraVals.isEmpty() ? QString() : QStringLiteral(", ") + extraVals));
    }
    // The statements are cleared after create(), so fx->statements holds only what show() and
    // later actions send.
    TForm1 &start(const QStringList &args) {
        TForm1 &f = fx->create(args);
        fx->statements.clear();
        fx->show();
        return f;
    }
    // This is the panel that shows the company name and the year, for example "Statek Kouřim a.s.
    // 2017".
    QString title() { return fx->form().suiImagePanel2->text(); }
    QString activeTab() { return fx->form().roky->tabText(fx->form().roky->currentIndex()); }

    std::unique_ptr<FormFixture> fx;
};

} // namespace

TEST_F(OpenTest, StartUpOnAnExistingRowAndTheTabHandlersRepeat) {
    addRow(QStringLiteral("123"), 2017);
    DialogAnswerer none({});
    start({QStringLiteral("123"), QStringLiteral("2017")});
    // The first select finds the row. The row is then selected again after "start transaction",
    // and the tab handler repeats both steps.
    EXPECT_EQ(
        fx->statements,
        (QStringList{sel(QStringLiteral("123"), 2017), kStart, sel(QStringLiteral("123"), 2017),
                     // the tab changes from 2016 to 2017 and opens the same year once more
                     sel(QStringLiteral("123"), 2017), kStart, sel(QStringLiteral("123"), 2017)}));
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. 2017"));
    EXPECT_EQ(activeTab(), QStringLiteral("2017"));
    // Showing the form clears the first-open flag.
    EXPECT_FALSE(state().FirstOpenPending);
    EXPECT_EQ(none.unexpected, 0);
}

// There are rows only for 2016 and 2017. Asking for 2021 therefore selects 2021, 2020, 2019, 2018
// and 2017 and stops at the first row found, so 2016 is never queried.
TEST_F(OpenTest, StartUpStepsBackToTheNewestYearWithARow) {
    addRow(QStringLiteral("123"), 2016);
    addRow(QStringLiteral("123"), 2017);
    DialogAnswerer none({});
    start({QStringLiteral("123"), QStringLiteral("2021")});
    QStringList expected;
    for (int y = 2021; y >= 2017; --y)
        expected << sel(QStringLiteral("123"), y);
    expected << kStart << sel(QStringLiteral("123"), 2017);
    // Only the prefix is compared, because the tab handlers send more statements after it.
    EXPECT_EQ(fx->statements.mid(0, expected.size()), expected);
    EXPECT_EQ(state().CurrentYear, QStringLiteral("2017"));
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. 2017"));
    EXPECT_EQ(activeTab(), QStringLiteral("2017"));
}

// With no row at all, the search selects 2015, 2014 and 2013 and stops at 2013. It then selects
// the requested 2015 once more before asking. The answer 1 lets the generation go ahead.
TEST_F(OpenTest, NoRowDownTo2013AsksForTheRequestedYearAndGenerates) {
    DialogAnswerer answers({1});
    start({QStringLiteral("123"), QStringLiteral("2015")});
    ASSERT_EQ(answers.texts, QStringList{QStringLiteral("Vygenerovat větu žádosti pro rok 2015?")});
    QStringList expected{sel(QStringLiteral("123"), 2015), sel(QStringLiteral("123"), 2014),
                         sel(QStringLiteral("123"), 2013), sel(QStringLiteral("123"), 2015)};
    EXPECT_EQ(fx->statements.mid(0, 4), expected);
    // Under the generation's lock the row is looked for once more, and the
    // twelve statements run in one transaction.
    const QString lock = QStringLiteral(
        "left(concat(\"varnok05/\", database(), \"/\", \"123\", \"/\", \"2015\"), 64)");
    // The count is 4 searching selects, 3 for lock, re-check and start, 12 generation statements,
    // the select and update of derived figures, 2 history inserts, commit and release, then start
    // and select for the reopening. That makes 27, up to index 26.
    ASSERT_GE(fx->statements.size(), 4 + 3 + 12 + 2 + 2 + 2 + 2);
    EXPECT_EQ(fx->statements.mid(4, 3),
              (QStringList{QStringLiteral("select get_lock(%1, 30)").arg(lock),
                           sel(QStringLiteral("123"), 2015), kStart}));
    // Before the commit the new row is read and its derived figures,
    // recomputed from what was copied into it, are written; then the
    // change history gets the new row's filled columns, and the last
    // change is set from them.
    EXPECT_EQ(fx->statements.at(19), sel(QStringLiteral("123"), 2015));
    EXPECT_TRUE(fx->statements.at(20).startsWith(QStringLiteral("update `zadost_kredit` set ")))
        << fx->statements.at(20).toStdString();
    EXPECT_TRUE(
        fx->statements.at(21).startsWith(QStringLiteral("insert into zadost_kredit_historie ")))
        << fx->statements.at(21).toStdString();
    EXPECT_TRUE(fx->statements.at(22).startsWith(
        QStringLiteral("insert into zadost_kredit_posledni_zmena ")))
        << fx->statements.at(22).toStdString();
    EXPECT_EQ(
        fx->statements.mid(23, 2),
        (QStringList{QStringLiteral("commit"), QStringLiteral("do release_lock(%1)").arg(lock)}));
    // This copies the address book row into the new year. kodpar becomes kod_par and the year is
    // written as the quoted text "2015".
    EXPECT_EQ(
        fx->statements.at(7),
        QStringLiteral(
            "insert into zadost_kredit (ico, kod_par, nazevpodni, ulicecislo, posta, psc, "
            "kod_platce, partner, dealer, telefon, emailobj, rok)\n"
            "select ico, kodpar, nazevpodni, ulicecislo, posta, psc, kod_platce, partner, dealer, "
            "telefon, emailobj, \"2015\"\n"
            "from adresar where ico = \"123\""));
    // The dealer rewrite is limited only by company and dealer code, not by year. Older rows of
    // the company with a bare code are rewritten too.
    EXPECT_EQ(
        fx->statements.at(8),
        QStringLiteral(
            "update zadost_kredit, dealertopc set zadost_kredit.dealer = concat(dealertopc.jmeno, "
            "\"/\", zadost_kredit.dealer) where zadost_kredit.ico = \"123\" and "
            "zadost_kredit.dealer = dealertopc.dealer"));
    // Indexes 9 to 11 copy last year's sales: a temporary table of 2014's prodej columns, then an
    // update into the new row's *_min columns.
    EXPECT_EQ(fx->statements.at(9),
              QStringLiteral("drop temporary table if exists _zadost_kredit"));
    EXPECT_EQ(
        fx->statements.at(10),
        QStringLiteral(
            "create temporary table _zadost_kredit select ico, prodej01, prodej02, prodej03, "
            "prodej04,\nprodej05, prodej06, prodej07, prodej08, prodej09, prodej10, prodej11, "
            "prodejce from zadost_kredit where\nico = \"123\" and rok = \"2014\""));
    // The update is built as the form sends it. prodej01 comes first, then 02 to 11 each on its
    // own line with a leading space and a trailing comma, then prodejce_min with no comma and the
    // where clause joined on ico.
    QString sales =
        QStringLiteral("update zadost_kredit, _zadost_kredit set zadost_kredit.prodej01_min = "
                       "_zadost_kredit.prodej01,\n");
    for (const char *n : {"02", "03", "04", "05", "06", "07", "08", "09", "10", "11"})
        sales += QStringLiteral(" zadost_kredit.prodej%1_min = _zadost_kredit.prodej%1,\n")
                     .arg(QLatin1String(n));
    sales += QStringLiteral(
        " zadost_kredit.prodejce_min = _zadost_kredit.prodejce\n where zadost_kredit.ico = "
        "\"123\" and zadost_kredit.rok = \"2015\" and zadost_kredit.ico = _zadost_kredit.ico");
    EXPECT_EQ(fx->statements.at(11), sales);
    // Prices are taken from the year's first row by id whose prod01_cena is not 0, and "limit 0,1"
    // keeps that single row.
    EXPECT_EQ(
        fx->statements.at(13),
        QStringLiteral(
            "create temporary table _zadost_kredit select rok, prod01_cena, prod02_cena, "
            "prod03_cena, prod04_cena,\nprod05_cena, prod06_cena, prod07_cena, prod08_cena, "
            "prod09_cena, prod10_cena,\nprod11_cena, prod12_cena, prod13_cena, prod14_cena,\n"
            "prod15_cena, prod16_cena, prod17_cena, prod18_cena, prod19_cena, prod20_cena\n"
            "from zadost_kredit where\nrok = \"2015\" and prod01_cena <> 0 order by id limit 0,1"));
    // The yields update splits into one "set" line, twenty assignments from prod01_nahe to
    // prod20_nahe, and the where clause, which makes 22 lines. Only the last assignment has no
    // trailing comma.
    const QStringList copy = fx->statements.at(17).split(u'\n');
    ASSERT_EQ(copy.size(), 22);
    EXPECT_EQ(copy.at(0), QStringLiteral("update zadost_kredit, _zadost_kredit set"));
    EXPECT_EQ(copy.at(1),
              QStringLiteral(" zadost_kredit.prod01_nahe = _zadost_kredit.prod01_nahe,"));
    EXPECT_EQ(copy.at(20),
              QStringLiteral(" zadost_kredit.prod20_nahe = _zadost_kredit.prod20_nahe"));
    EXPECT_EQ(
        copy.at(21),
        QStringLiteral(" where zadost_kredit.ico = \"123\" and zadost_kredit.rok = \"2015\" and "
                       "zadost_kredit.rok = _zadost_kredit.rok"));
    EXPECT_EQ(fx->statements.at(18),
              QStringLiteral("drop temporary table if exists _zadost_kredit"));
    // After the commit and the lock release, the new row is opened like any existing one: start
    // transaction, then select.
    EXPECT_EQ(fx->statements.at(25), kStart);
    EXPECT_EQ(fx->statements.at(26), sel(QStringLiteral("123"), 2015));
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. 2015"));
    // The stored row joins kod_par 77 (copied from kodpar), the dealer rewritten through
    // dealertopc, and posta from the address book.
    EXPECT_EQ(db().scalar(QStringLiteral(
                  "select concat(kod_par, '|', dealer, '|', posta) from zadost_kredit where "
                  "rok = 2015")),
              QStringLiteral("77|Sever/12|Kouřim"));
}

TEST_F(OpenTest, Year2013AsksAtOnceAndDecliningAtStartUpEndsTheProgram) {
    // Answer 2 declines the generation, and answer 1 acknowledges the message that there is no
    // row.
    DialogAnswerer answers({2, 1});
    start({QStringLiteral("123"), QStringLiteral("2013")});
    // For 2013 there is no stepping back: the same select is sent twice and the question follows
    // at once.
    EXPECT_EQ(fx->statements,
              (QStringList{sel(QStringLiteral("123"), 2013), sel(QStringLiteral("123"), 2013)}));
    EXPECT_EQ(answers.texts,
              (QStringList{QStringLiteral("Vygenerovat větu žádosti pro rok 2013?"),
                           QStringLiteral("Žádná věta žádosti o kredit pro rok 2013!")}));
    // Declining at start-up leaves the form hidden and inserts nothing.
    EXPECT_FALSE(fx->form().isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from zadost_kredit")),
              QStringLiteral("0"));
}

// The requested year 2010 is already below 2013. The search selects only 2010 and asks for 2010,
// never for a later year.
TEST_F(OpenTest, YearBelow2013DoesNotStepBelowTheRequestedYear) {
    DialogAnswerer answers({2, 1});
    start({QStringLiteral("123"), QStringLiteral("2010")});
    EXPECT_EQ(fx->statements,
              (QStringList{sel(QStringLiteral("123"), 2010), sel(QStringLiteral("123"), 2010)}));
    EXPECT_EQ(answers.texts.value(0), QStringLiteral("Vygenerovat větu žádosti pro rok 2010?"));
}

TEST_F(OpenTest, DecliningTheGenerationAtATabSwitchReloadsThePreviousYear) {
    addRow(QStringLiteral("123"), 2017, QStringLiteral("zavazky"), QStringLiteral("5"));
    {
        // The answerer's scope ends after start(), so the answers for the tab switch are queued
        // separately.
        DialogAnswerer none({});
        start({QStringLiteral("123"), QStringLiteral("2017")});
    }
    fx->statements.clear();
    DialogAnswerer answers({2});
    fx->form().roky->setCurrentIndex(2); // 2018
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Vygenerovat větu žádosti pro rok 2018?")});
    // The switch to 2018 finds no row. After the decline, 2017 is reloaded through start and
    // select.
    EXPECT_EQ(fx->statements,
              (QStringList{sel(QStringLiteral("123"), 2018), sel(QStringLiteral("123"), 2017),
                           kStart, sel(QStringLiteral("123"), 2017)}));
    EXPECT_EQ(activeTab(), QStringLiteral("2017"));
    EXPECT_EQ(state().CurrentYear, QStringLiteral("2017"));
    // The 5 comes from the database, which shows that the row was read again rather than kept from
    // before.
    EXPECT_EQ(fx->form().ZQuery1->fieldByName(QStringLiteral("zavazky")).asInteger(), 5);
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. 2017"));
}

// "zpět" at a year switch asks once and keeps the year, its tab and its
// changes.
TEST_F(OpenTest, KeepingUnsavedChangesAsksOnceAndSendsNothing) {
    addRow(QStringLiteral("123"), 2017);
    addRow(QStringLiteral("123"), 2018);
    {
        DialogAnswerer none({});
        start({QStringLiteral("123"), QStringLiteral("2017")});
    }
    ZQuery &q = *fx->form().ZQuery1;
    // The edit is left unposted, so the query still counts as modified when the tab is clicked.
    q.edit();
    q.fieldByName(QStringLiteral("zavazky")).setAsInteger(42);
    fx->statements.clear();
    // Answer 2 keeps the changes. The second answer is queued so that a second question would be
    // answered and recorded, which the check on a single text would then catch.
    DialogAnswerer answers({2, 1});
    QTabBar *roky = fx->form().roky;
    QTest::mouseClick(roky, Qt::LeftButton, {}, roky->tabRect(2).center());
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("POZOR - zjištěny neuložené změny!")});
    // Keeping the changes sends neither a rollback nor a select.
    EXPECT_TRUE(fx->statements.isEmpty()) << fx->statements.join(u'|').toStdString();
    EXPECT_EQ(activeTab(), QStringLiteral("2017"));
    EXPECT_FALSE(fx->form().roky->noneSelected());
    EXPECT_EQ(state().CurrentYear, QStringLiteral("2017"));
    EXPECT_TRUE(q.modified());
    EXPECT_EQ(q.fieldByName(QStringLiteral("zavazky")).asInteger(), 42);
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. 2017"));
}

TEST_F(OpenTest, ContinuingRollsBackBeforeTheNewSelect) {
    addRow(QStringLiteral("123"), 2017);
    addRow(QStringLiteral("123"), 2018);
    {
        DialogAnswerer none({});
        start({QStringLiteral("123"), QStringLiteral("2017")});
    }
    ZQuery &q = *fx->form().ZQuery1;
    q.edit();
    q.fieldByName(QStringLiteral("zavazky")).setAsInteger(42);
    // Posting writes 42 inside the open transaction. The edit to 43 that follows is then left
    // pending.
    q.post(); // as a print used to: posted inside the transaction
    q.edit();
    q.fieldByName(QStringLiteral("zavazky")).setAsInteger(43);
    fx->statements.clear();
    // Answer 1 continues the switch and gives up the changes.
    DialogAnswerer answers({1});
    fx->form().roky->setCurrentIndex(2);
    ASSERT_GE(fx->statements.size(), 2);
    // The rollback comes before the select for 2018. Without it the posted 42 would stay in the
    // transaction.
    EXPECT_EQ(fx->statements.at(0), QStringLiteral("rollback"));
    EXPECT_EQ(fx->statements.at(1), sel(QStringLiteral("123"), 2018));
    EXPECT_EQ(activeTab(), QStringLiteral("2018"));
    // An empty result means 2017's zavazky is back to the value stored before, since the posted 42
    // was rolled back.
    EXPECT_EQ(db().scalar(QStringLiteral("select zavazky from zadost_kredit where rok = 2017")),
              QString());
}

TEST_F(OpenTest, GenerationCopiesSalesPricesAndYieldsAndRewritesDealers) {
    // Company 123's 2017 row is the source of the *_min figures and holds the bare dealer code 12.
    addRow(QStringLiteral("123"), 2017, QStringLiteral("prodej01, prodejce, dealer"),
           QStringLiteral("500, 900, '12'"));
    // Prices and yields come from the year's first application that has
    // them, each chosen on its own.
    db().exec(QStringLiteral(
        "insert into zadost_kredit (ico, rok, prod01_cena, prod20_cena, prod01_nahe) values "
        "('900', 2018, 0, 1, 4.5), ('901', 2018, 300, 400, NULL), ('902', 2018, 310, 410, 6.5)"));
    {
        DialogAnswerer none({});
        start({QStringLiteral("123"), QStringLiteral("2017")});
    }
    DialogAnswerer answers({1});
    // Switching to 2018 finds no row for company 123, and answer 1 generates one.
    fx->form().roky->setCurrentIndex(2);
    ZQuery &q = *fx->form().ZQuery1;
    EXPECT_EQ(q.fieldByName(QStringLiteral("prodej01_min")).asInteger(), 500);
    EXPECT_EQ(q.fieldByName(QStringLiteral("prodejce_min")).asInteger(), 900);
    // The credit summary follows what was copied, and is stored so: the
    // new row is saved consistent and opens unmodified.
    EXPECT_EQ(db().scalar(QStringLiteral(
                  "select prodej_min from zadost_kredit where ico = '123' and rok = 2018")),
              QStringLiteral("900"));
    // The generated row's derived figures were written before the commit, so the opened row has
    // nothing pending.
    EXPECT_FALSE(q.modified());
    EXPECT_EQ(q.fieldByName(QStringLiteral("prod01_cena")).asInteger(), 300);
    EXPECT_EQ(q.fieldByName(QStringLiteral("prod20_cena")).asInteger(), 400);
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("prod01_nahe")).asFloat(), 4.5);
    EXPECT_EQ(q.fieldByName(QStringLiteral("dealer")).asString(), QStringLiteral("Sever/12"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("kod_par")).asString(), QStringLiteral("77"));
    EXPECT_EQ(db().scalar(QStringLiteral(
                  "select dealer from zadost_kredit where ico = '123' and rok = 2017")),
              QStringLiteral("Sever/12"))
        << "an older row with a bare dealer code is rewritten too";
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. 2018"));
}

TEST_F(OpenTest, CompanyFromTheWindowStateFileUnlessTheCommandLineNamesOne) {
    addRow(QStringLiteral("123"), 2017);
    db().exec(QStringLiteral(
        "insert into zadost_kredit (ico, rok, nazevpodni) values ('456', 2017, 'Agro Třeboň')"));
    // The first create() is there only to learn the path of the window state file, so it can be
    // written before the real opening.
    fx->create({});
    QFile ini(fx->form().windowStateFile());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The [Posledni] section names company 456. The lines end in CRLF.
    ini.write("[Posledni]\r\nICO=456\r\n");
    ini.close();
    {
        DialogAnswerer none({});
        // The company argument is empty, so the company comes from the state file, while the year
        // is still 2017.
        fx->create({QString(), QStringLiteral("2017")});
        fx->show();
    }
    EXPECT_EQ(state().CurrentIco, QStringLiteral("456"));
    EXPECT_EQ(title(), QStringLiteral("Agro Třeboň 2017"));
    // The global state is reset so that the second opening cannot inherit CurrentIco 456 from the
    // first.
    state() = AppState();
    {
        DialogAnswerer none({});
        // A company named on the command line takes precedence over the ICO in the state file.
        fx->create({QStringLiteral("123"), QStringLiteral("2017")});
        fx->show();
    }
    EXPECT_EQ(state().CurrentIco, QStringLiteral("123"));
}

TEST_F(OpenTest, CompanyMissingFromTheAddressBookIsReportedAndTheYearGoesBack) {
    // Company 777 has a 2017 row but no address book entry, so a generation for another year has
    // nothing to copy.
    db().exec(QStringLiteral(
        "insert into zadost_kredit (ico, rok, nazevpodni) values ('777', 2017, 'Bez adresy')"));
    {
        DialogAnswerer none({});
        start({QStringLiteral("777"), QStringLiteral("2017")});
    }
    // The first answer lets the generation go ahead. The second acknowledges the report that the
    // company is missing from the address book.
    DialogAnswerer answers({1, 1});
    fx->form().roky->setCurrentIndex(2);
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts.at(1).contains(QStringLiteral("není v adresáři")))
        << answers.texts.at(1).toStdString();
    EXPECT_EQ(activeTab(), QStringLiteral("2017"));
    // The 2017 row is loaded again, so the window is not left empty.
    EXPECT_FALSE(fx->form().ZQuery1->isEmpty());
    EXPECT_EQ(title(), QStringLiteral("Bez adresy 2017"));
}

TEST_F(OpenTest, CompanyNumberCannotChangeAStatement) {
    DialogAnswerer answers({2, 1});
    // The company number contains double quotes. Year 2013 gives a single select at once, and the
    // answers decline and acknowledge, which ends the opening.
    start({QStringLiteral("1\" or \"1\"=\"1"), QStringLiteral("2013")});
    ASSERT_FALSE(fx->statements.isEmpty());
    // Each quote in the value is sent with a backslash in front, so the value stays inside its
    // string literal and the statement keeps its shape.
    EXPECT_EQ(fx->statements.front(),
              QStringLiteral("select * from zadost_kredit where ico = \"1\\\" or \\\"1\\\"=\\\"1\" "
                             "and rok = \"2013\""));
}

// The office names its own year tabs in the configuration file.

TEST_F(OpenTest, LastYearsUpToTodayOfferThisYearsApplicationFromLastYears) {
    // The tabs follow the current date. Poslednich=3 gives now-2, now-1 and now, so the rows at
    // now-1 and now-3 are one inside and one outside the tabs.
    const int now = QDate::currentDate().year();
    fx->writeConfiguration(QString(), QStringLiteral("[Roky]\r\nPoslednich=3\r\n"));
    addRow(QStringLiteral("123"), now - 1, QStringLiteral("prodej01, prodejce"),
           QStringLiteral("700, 1100"));
    addRow(QStringLiteral("123"), now - 3);
    {
        DialogAnswerer none({});
        // Without a year, the opening starts at the current year, finds no row, and steps back to
        // now-1.
        start({QStringLiteral("123")}); // no year: today's, stepping back to the newest row
        EXPECT_EQ(none.texts, QStringList());
    }
    QTabBar *roky = fx->form().roky;
    ASSERT_EQ(roky->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(roky->tabText(i), QString::number(now - 2 + i));
    EXPECT_EQ(fx->statements.mid(0, 4),
              (QStringList{sel(QStringLiteral("123"), now), sel(QStringLiteral("123"), now - 1),
                           kStart, sel(QStringLiteral("123"), now - 1)}));
    EXPECT_EQ(activeTab(), QString::number(now - 1));
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. %1").arg(now - 1));

    DialogAnswerer answers({1});
    // Tab 2 is the current year, which has no row. Answer 1 generates it, and its *_min figures
    // come from the year before, now-1: 700 and 1100.
    roky->setCurrentIndex(2);
    EXPECT_EQ(answers.texts,
              QStringList{QStringLiteral("Vygenerovat větu žádosti pro rok %1?").arg(now)});
    ZQuery &q = *fx->form().ZQuery1;
    EXPECT_EQ(q.fieldByName(QStringLiteral("rok")).asInteger(), now);
    EXPECT_EQ(q.fieldByName(QStringLiteral("prodej01_min")).asInteger(), 700);
    EXPECT_EQ(q.fieldByName(QStringLiteral("prodejce_min")).asInteger(), 1100);
    EXPECT_EQ(activeTab(), QString::number(now));
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. %1").arg(now));
}

TEST_F(OpenTest, ListedYearsStepBackToTheirNewestRowAndDeclinedGenerationReturns) {
    // The listed tabs are 2019, 2020 and 2021, and the only row is 2020 with zavazky 9.
    fx->writeConfiguration(QString(), QStringLiteral("[Roky]\r\nSeznam=2019,2020,2021\r\n"));
    addRow(QStringLiteral("123"), 2020, QStringLiteral("zavazky"), QStringLiteral("9"));
    {
        DialogAnswerer none({});
        // The requested 2023 lies above the listed years. The search steps down through 2022 and
        // 2021 and stops at 2020.
        start({QStringLiteral("123"), QStringLiteral("2023")});
    }
    EXPECT_EQ(fx->statements.mid(0, 6),
              (QStringList{sel(QStringLiteral("123"), 2023), sel(QStringLiteral("123"), 2022),
                           sel(QStringLiteral("123"), 2021), sel(QStringLiteral("123"), 2020),
                           kStart, sel(QStringLiteral("123"), 2020)}));
    EXPECT_EQ(activeTab(), QStringLiteral("2020"));
    fx->statements.clear();
    DialogAnswerer answers({2});
    fx->form().roky->setCurrentIndex(2); // 2021, no row: "negenerovat"
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Vygenerovat větu žádosti pro rok 2021?")});
    // Declining 2021 sends its select, then the reload of 2020.
    EXPECT_EQ(fx->statements,
              (QStringList{sel(QStringLiteral("123"), 2021), sel(QStringLiteral("123"), 2020),
                           kStart, sel(QStringLiteral("123"), 2020)}));
    EXPECT_EQ(activeTab(), QStringLiteral("2020"));
    EXPECT_EQ(fx->form().ZQuery1->fieldByName(QStringLiteral("zavazky")).asInteger(), 9);
}

// The year opened at start has no tab: declining another year's
// generation (or a company missing from the address book) reloads the
// open year all the same, instead of leaving the window without a row.
TEST_F(OpenTest, DeclinedYearReturnsToAnOpenYearWithoutATab) {
    // The only row is 2018, below all the listed years, so the opened year has no tab.
    fx->writeConfiguration(QString(), QStringLiteral("[Roky]\r\nSeznam=2022,2023,2024\r\n"));
    addRow(QStringLiteral("123"), 2018, QStringLiteral("zavazky"), QStringLiteral("7"));
    {
        DialogAnswerer none({});
        start({QStringLiteral("123"), QStringLiteral("2024")});
    }
    ASSERT_EQ(state().CurrentYear, QStringLiteral("2018"));
    fx->statements.clear();
    DialogAnswerer answers({2});
    // Whichever of tabs 1 and 2 is not current is chosen, so setCurrentIndex really changes the
    // tab and its handler runs.
    fx->form().roky->setCurrentIndex(fx->form().roky->currentIndex() == 1 ? 2 : 1);
    EXPECT_EQ(answers.texts.size(), 1);
    // The first statement is skipped because it selects whichever year was chosen. What follows
    // has to be the reload of 2018.
    EXPECT_EQ(fx->statements.mid(1), (QStringList{sel(QStringLiteral("123"), 2018), kStart,
                                                  sel(QStringLiteral("123"), 2018)}));
    EXPECT_EQ(state().CurrentYear, QStringLiteral("2018"));
    ASSERT_TRUE(fx->form().ZQuery1->active());
    ASSERT_FALSE(fx->form().ZQuery1->isEmpty());
    EXPECT_EQ(fx->form().ZQuery1->fieldByName(QStringLiteral("zavazky")).asInteger(), 7);
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. 2018"));
}

TEST_F(OpenTest, NineListedTabsKeepTheStoredIndexAndLeaveRoomForTheTitle) {
    fx->writeConfiguration(
        QString(),
        QStringLiteral("[Roky]\r\nSeznam=2019,2020,2021,2022,2023,2024,2025,2026,2027\r\n"));
    addRow(QStringLiteral("123"), 2017);
    // Only create() runs here. show() comes after the stored tab index has been written, so the
    // index is restored when the form is shown.
    fx->create({QStringLiteral("123"), QStringLiteral("2017")});
    QTabBar *roky = fx->form().roky;
    ASSERT_EQ(roky->count(), 9);
    EXPECT_EQ(roky->tabText(0), QStringLiteral("2019"));
    EXPECT_EQ(roky->tabText(8), QStringLiteral("2027"));
    // Index 7 lies outside three tabs but within nine: it is restored, and
    // 2017 has no tab, so it stays.
    IniFile(fx->form().windowStateFile())
        .writeString(QStringLiteral("TForm1"), QStringLiteral("roky_TabIndex"),
                     QStringLiteral("7"));
    {
        DialogAnswerer none({});
        fx->show();
        EXPECT_EQ(none.texts, QStringList());
    }
    EXPECT_EQ(roky->currentIndex(), 7);
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. 2017"));
    QLabel *titlePanel = fx->form().suiImagePanel2;
    // The right edge of the last tab and the left edge of the title are both mapped into form
    // coordinates, so they can be compared.
    const int lastTabEnd = roky->mapTo(&fx->form(), roky->tabRect(8).topRight()).x();
    const int titleStart = titlePanel->mapTo(&fx->form(), QPoint(0, 0)).x();
    EXPECT_LT(lastTabEnd, titleStart);
    // The title panel ends 5 pixels from the form's right edge.
    EXPECT_EQ(fx->form().width() - (titleStart + titlePanel->width()), 5);
    EXPECT_GE(titlePanel->width(), 150) << "room for a short company name and the year";
    {
        DialogAnswerer decline({2});
        // Tab 3 is 2022, which has no row, and answer 2 declines it. The close that follows writes
        // the state file.
        roky->setCurrentIndex(3); // 2022, no row: declined
        EXPECT_EQ(decline.texts.size(), 1);
        EXPECT_TRUE(fx->form().close());
    }
    // The stored index is 3, the tab last clicked, even though its generation was declined.
    EXPECT_EQ(IniFile(fx->form().windowStateFile())
                  .readString(QStringLiteral("TForm1"), QStringLiteral("roky_TabIndex"), QString()),
              QStringLiteral("3"));
}

TEST_F(OpenTest, FaultyYearKeyIsReportedAndTheBuiltInTabsStay) {
    // Poslednich=12 is rejected. The message appears during create() and names the faulty key.
    fx->writeConfiguration(QString(), QStringLiteral("[Roky]\r\nPoslednich=12\r\n"));
    addRow(QStringLiteral("123"), 2017);
    {
        DialogAnswerer answers({1});
        fx->create({QStringLiteral("123"), QStringLiteral("2017")});
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(answers.texts.at(0).contains(QStringLiteral("Poslednich=12")))
            << answers.texts.at(0).toStdString();
    }
    QTabBar *roky = fx->form().roky;
    // The faulty key leaves the three tabs 2016 to 2018 in place.
    ASSERT_EQ(roky->count(), 3);
    EXPECT_EQ(roky->tabText(0), QStringLiteral("2016"));
    EXPECT_EQ(roky->tabText(2), QStringLiteral("2018"));
    DialogAnswerer none({});
    fx->show(); // the connection was made all the same
    EXPECT_EQ(activeTab(), QStringLiteral("2017"));
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. 2017"));
}

// The open year without a tab (the newest application older than the
// configured years): no tab looks selected, and a click on any tab, the
// one current underneath included, opens that year.
TEST_F(OpenTest, AnOpenYearWithoutATabSelectsNoneAndEveryTabOpensItsYear) {
    // There are rows for 2018, 2022 and 2023, and none for 2024.
    fx->writeConfiguration(QString(), QStringLiteral("[Roky]\r\nSeznam=2022,2023,2024\r\n"));
    addRow(QStringLiteral("123"), 2018);
    addRow(QStringLiteral("123"), 2022);
    addRow(QStringLiteral("123"), 2023);
    // The newest row is 2023; ask for 2021, which steps back to 2018.
    {
        DialogAnswerer none({});
        // 2021 has no row, and neither do 2020 and 2019, so the opening steps back to 2018, which
        // has no tab.
        start({QStringLiteral("123"), QStringLiteral("2021")});
        EXPECT_EQ(none.texts, QStringList());
    }
    QTabBar *roky = fx->form().roky;
    ASSERT_EQ(state().CurrentYear, QStringLiteral("2018"));
    EXPECT_TRUE(fx->form().roky->noneSelected());
    const int current = roky->currentIndex();
    {
        DialogAnswerer none({});
        // Clicking the tab that is already current does not change currentIndex, yet it has to
        // open that tab's year.
        QTest::mouseClick(roky, Qt::LeftButton, {}, roky->tabRect(current).center());
        EXPECT_EQ(none.texts, QStringList());
    }
    EXPECT_EQ(state().CurrentYear, roky->tabText(current));
    EXPECT_EQ(title(), QStringLiteral("Statek Kouřim a.s. ") + roky->tabText(current));
    EXPECT_FALSE(fx->form().roky->noneSelected());
    // Index 0 or 1 is either 2022 or 2023, and both have rows. This is why no question is expected
    // here.
    const int other = current == 0 ? 1 : 0;
    {
        DialogAnswerer none({});
        QTest::mouseClick(roky, Qt::LeftButton, {}, roky->tabRect(other).center());
    }
    EXPECT_EQ(state().CurrentYear, roky->tabText(other));
    EXPECT_EQ(roky->currentIndex(), other);
    EXPECT_FALSE(fx->form().roky->noneSelected());
}

// A legacy database with two rows for one company and year: the opening
// says so, with both ids and the one that is open, once per opening.
TEST_F(OpenTest, TwoRowsForOneCompanyAndYearAreToldAtOpening) {
    // The unique key on company and year is dropped so that two 2017 rows can be inserted.
    db().exec(QStringLiteral("alter table zadost_kredit drop key zadost_kredit_ico_rok"));
    addRow(QStringLiteral("123"), 2017, QStringLiteral("zavazky"), QStringLiteral("1"));
    addRow(QStringLiteral("123"), 2017, QStringLiteral("zavazky"), QStringLiteral("2"));
    addRow(QStringLiteral("123"), 2018);
    // The ids are ordered ascending. The message names the lower one as the opened row, and that
    // is the row with zavazky 1.
    const QStringList ids =
        db().scalar(QStringLiteral("select group_concat(id order by id separator ',') from "
                                   "zadost_kredit where rok = 2017"))
            .split(u',');
    ASSERT_EQ(ids.size(), 2);
    const QString told =
        QStringLiteral("V databázi jsou pro firmu 123 a rok 2017 dvě žádosti (id %1, %2). "
                       "Otevřena je žádost s id %1, ostatní program nezobrazí. Správce je musí "
                       "sloučit do jedné.")
            .arg(ids[0], ids[1]);
    {
        // Two answers are queued but only one text is expected, so the message appears once per
        // opening.
        DialogAnswerer answers({1, 1});
        start({QStringLiteral("123"), QStringLiteral("2017")});
        EXPECT_EQ(answers.texts, QStringList{told});
    }
    EXPECT_EQ(fx->form().ZQuery1->fieldByName(QStringLiteral("zavazky")).asInteger(), 1);
    {
        DialogAnswerer none({});
        fx->form().roky->setCurrentIndex(2); // 2018: one row, nothing to tell
        EXPECT_EQ(none.texts, QStringList());
    }
    DialogAnswerer again({1, 1});
    // Index 1 is 2017 among the tabs 2016 to 2018. Opening it again repeats the message.
    fx->form().roky->setCurrentIndex(1);
    EXPECT_EQ(again.texts, QStringList{told});
}
