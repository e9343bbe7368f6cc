/*
 * Runs the recomputation functions of calc on a real zadost_kredit row on the test server and
 * reads back what they wrote. Each case inserts one row, with ico '1', rok 2017 and the given
 * columns, and opens it through ZQuery with the select the window uses. It then calls one calc
 * function and checks columns through i and s. SetUp empties the table, and the looping tests call
 * SetUp again before each case, so every case starts from one fresh row. The cases cover truncated
 * quantities, NULL counted as 0, row totals, the credit summary, the credit from the request, and
 * an overflow that stops the recomputation partway.
 */
#include "calc/calc.h"
#include "common/error.h"
#include "records/query.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

using namespace varnok;
using varnok::test::TestDatabase;

namespace {

// Each case starts from a fresh application row holding only the given
// columns, opened from the test server like the window opens it.
class CalcTest : public ::testing::Test {
protected:
    // The database is created once for the whole suite, and only when the environment names an
    // available server; otherwise db stays null and VARNOK_REQUIRE_SERVER in SetUp comes first.
    static void SetUpTestSuite() {
        if (test::ServerSettings::fromEnvironment().available())
            db = new TestDatabase();
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }
    // The looping tests call this again between cases. It deletes every row and replaces the
    // connection and query, so a case never sees the previous case's row or open dataset.
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        db->exec(QStringLiteral("delete from zadost_kredit"));
        conn = db->connect();
        q = std::make_unique<ZQuery>(conn.get());
    }

    // columns: "name=value, name=value" (value NULL allowed)
    void openRowWith(const QString &assignments) {
        // ico and rok come first so the inserted row matches the select below. Values are pasted
        // into the SQL as written, so NULL and numbers go in unquoted.
        QStringList names{QStringLiteral("ico"), QStringLiteral("rok")};
        QStringList values{QStringLiteral("'1'"), QStringLiteral("2017")};
        // Each assignment must contain an '=', and no value may contain a comma, since the text is
        // split on commas first.
        for (const QString &a : assignments.split(u',', Qt::SkipEmptyParts)) {
            const QStringList kv = a.split(u'=');
            names << kv.at(0).trimmed();
            values << kv.at(1).trimmed();
        }
        db->exec(QStringLiteral("insert into zadost_kredit (%1) values (%2)")
                     .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        // The double-quoted literals are read as strings only when sql_mode lacks ANSI_QUOTES, the
        // setting the check program verifies.
        q->setSqlText(
            QStringLiteral("select * from zadost_kredit where ico = \"1\" and rok = \"2017\""));
        q->open();
    }
    // s gives an empty QString for a column nothing wrote, which the tests use to tell "not
    // recomputed" from 0; i turns that into 0.
    int i(const char *column) { return q->fieldByName(QString::fromLatin1(column)).asInteger(); }
    QString s(const char *column) { return q->fieldByName(QString::fromLatin1(column)).asString(); }

    static TestDatabase *db;
    std::unique_ptr<ZConnection> conn;
    std::unique_ptr<ZQuery> q;
};
TestDatabase *CalcTest::db = nullptr;

} // namespace

TEST_F(CalcTest, QuantityIsTheTruncatedExtendedProduct) {
    struct Case {
        const char *hekt, *nahe;
        int celk;
    };
    // celk is hekt × nahe truncated toward zero, and suma is celk × cena (here 10): 3 × 2.5 = 7.5
    // gives 7, and 3 × -2.5 gives -7. nahe is multiplied from its stored binary value: 0.7 is
    // stored just under 0.7, so 10 × 0.7 gives 6, not 7. 1.1 is stored just over, so 10 × 1.1
    // gives 11. A NULL factor gives 0.
    const Case cases[] = {
        {"3", "2.5", 7},   {"3", "-2.5", -7},     {"10", "2.3", 22}, {"10", "0.7", 6},
        {"10", "5.6", 55}, {"10", "8.2", 81},     {"10", "1.1", 11}, {"NULL", "2.5", 0},
        {"4", "NULL", 0},  {"250", "6.48", 1620},
    };
    for (const Case &c : cases) {
        SetUp();
        openRowWith(QStringLiteral("prod05_hekt=%1, prod05_nahe=%2, prod05_cena=10")
                        .arg(QString::fromLatin1(c.hekt), QString::fromLatin1(c.nahe)));
        calc::radek(*q, QStringLiteral("05"));
        EXPECT_EQ(i("prod05_celk"), c.celk) << c.hekt << " x " << c.nahe;
        EXPECT_EQ(i("prod05_suma"), c.celk * 10) << c.hekt << " x " << c.nahe;
    }
}

TEST_F(CalcTest, RowValuesTotalsAndSummary) {
    openRowWith(
        QStringLiteral("prod03_hekt=120, prod03_nahe=1, prod03_cena=450, plan03_pv=100, "
                       "prod03_celk=500, prod17_hekt=5, prod17_suma=1000, plan19=7, plan19_pv=3, "
                       "prod20_cena=400, prod20_nahe=9, zavazky=6000"));
    // Traced: celk 120 × 1 = 120 replaces the typed 500, and suma is 120 × 450 = 54000. plan03 is
    // plan03_pv 100 × cena 450 = 45000. The totals add rows 17–19: prodce_hekt 120 + 5 = 125,
    // prodce_suma 54000 + 1000, plance_pv 100 + 3, plance 45000 + 7. pohledavky is zavazky 6000
    // with no sales. zajisteni is 45007 × 100 / 6000 = 750.1, truncated to 750, and zajisteni2 is
    // 55000 × 100 / 6000 = 916.7, truncated to 916.
    calc::radek(*q, QStringLiteral("03"));
    EXPECT_EQ(i("prod03_celk"), 120) << "a typed quantity is replaced";
    EXPECT_EQ(i("prod03_suma"), 54000);
    EXPECT_EQ(i("plan03"), 45000);
    EXPECT_EQ(i("prodce_hekt"), 125) << "rows 17-19 count";
    EXPECT_EQ(i("prodce_celk"), 120);
    EXPECT_EQ(i("prodce_suma"), 55000);
    EXPECT_EQ(i("plance_pv"), 103);
    EXPECT_EQ(i("plance"), 45007);
    EXPECT_EQ(i("produkce"), 55000);
    EXPECT_EQ(i("nakup"), 45007);
    EXPECT_EQ(i("pohledavky"), 6000);
    EXPECT_EQ(i("zajisteni"), 750);
    EXPECT_EQ(i("zajisteni2"), 916);
    EXPECT_TRUE(q->modified());
}

TEST_F(CalcTest, LeavingAFieldUnchangedStillMarksTheRow) {
    openRowWith(QString());
    calc::radek(*q, QStringLiteral("01"));
    // The query stays in Edit with modified set even when every written value came out 0.
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_TRUE(q->modified());
    EXPECT_EQ(s("prod01_celk"), QStringLiteral("0"))
        << "NULL inputs count as 0 and the result is written";
}

TEST_F(CalcTest, CreditSummaryCases) {
    struct Case {
        const char *row;
        int pohledavky, zajisteni, zajisteni2;
    };
    // Traced through the first case: pohledavky = zavazky 1000 + prodejce 1000 = 2000. zajisteni =
    // plance 500 as a percent of 2000 = 25, and zajisteni2 = 1500 of 2000 = 75. With claims of 3,
    // 1 and 150 give 33 (truncated) and 5000. A negative sales sum passes through as -10.
    const Case cases[] = {
        {"prodejce=1000, zavazky=1000, plance=500, prodce_suma=1500", 2000, 25, 75},
        {"plance=500, prodce_suma=1500", 0, 0, 0}, // claims 0: both 0, no message
        {"plance=0, prodce_suma=0", 0, 0, 0},
        {"zavazky=100, plance=29, prodce_suma=53", 100, 29, 52},
        {"zavazky=100, plance=59, prodce_suma=1", 100, 58, 1},
        {"zavazky=3, plance=1, prodce_suma=150", 3, 33, 5000},
        {"zavazky=100, plance=150, prodce_suma=-10", 100, 150, -10},
        {"zavazky=100, pohledavky=7777", 100, 0, 0}, // a typed claim is replaced
    };
    for (const Case &c : cases) {
        SetUp();
        openRowWith(QString::fromLatin1(c.row));
        calc::pkredit(*q);
        EXPECT_EQ(i("pohledavky"), c.pohledavky) << c.row;
        EXPECT_EQ(i("zajisteni"), c.zajisteni) << c.row;
        EXPECT_EQ(i("zajisteni2"), c.zajisteni2) << c.row;
    }
}

TEST_F(CalcTest, SalesTotalsFeedTheSummary) {
    openRowWith(
        QStringLiteral("prodej01=500, prodej02=500, prodej11=1, prodej01_min=7, prodej11_min=3, "
                       "zavazky=1000, plance=500, prodce_suma=1500"));
    // prodejce and prodej are prodej01 + prodej02 + prodej11 = 1001, and pohledavky becomes
    // zavazky 1000 + 1001 = 2001. The _min columns are left for previousSalesTotal, which sums 7 +
    // 3 = 10.
    calc::salesTotal(*q);
    EXPECT_EQ(i("prodejce"), 1001);
    EXPECT_EQ(i("prodej"), 1001);
    EXPECT_EQ(i("pohledavky"), 2001);
    EXPECT_EQ(s("prodejce_min"), QString()) << "only the year's total";
    calc::previousSalesTotal(*q);
    EXPECT_EQ(i("prodejce_min"), 10);
    EXPECT_EQ(i("prodej_min"), 10);
}

TEST_F(CalcTest, LandTotalOnly) {
    openRowWith(QStringLiteral("zem_puda_najem=12, zavazky=5"));
    calc::landTotal(*q);
    EXPECT_EQ(i("zem_puda_celkem"), 12);
    EXPECT_EQ(s("pohledavky"), QString()) << "the land total recomputes nothing else";
}

TEST_F(CalcTest, CreditFromTheRequestedAmount) {
    struct Case {
        const char *zadost;
        const char *kredit;
    };
    // kredit is zadost × 1.21 (100 gives 121, 50 gives 60.5), and a NULL request gives 0; the row
    // is marked modified each time.
    const Case cases[] = {{"100", "121"}, {"50", "60.5"}, {"NULL", "0"}, {"1000000", "1210000"}};
    for (const Case &c : cases) {
        SetUp();
        openRowWith(QStringLiteral("zadost=%1, kredit=NULL").arg(QString::fromLatin1(c.zadost)));
        calc::credit(*q);
        EXPECT_EQ(s("kredit"), QString::fromLatin1(c.kredit)) << c.zadost;
        EXPECT_TRUE(q->modified());
    }
    // Leaving zadost recomputes the summary but never the credit.
    SetUp();
    openRowWith(QStringLiteral("zadost=100, kredit=5"));
    calc::pkredit(*q);
    EXPECT_EQ(s("kredit"), QStringLiteral("5"));
}

TEST_F(CalcTest, OverflowStopsTheRecomputationNamingTheColumn) {
    // 100000 × 1 fits celk, but suma = 100000 × 100000 = 10^10 does not fit a 32-bit column.
    openRowWith(QStringLiteral("prod01_hekt=100000, prod01_nahe=1, prod01_cena=100000, zavazky=5"));
    try {
        calc::radek(*q, QStringLiteral("01"));
        FAIL() << "10^10 was written into a 32-bit column";
    } catch (const FieldError &e) {
        // The window names the field as the clerk sees it (clerkText).
        EXPECT_EQ(e.column(), QStringLiteral("prod01_suma"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("„prod01_suma“")))
            << e.message().toStdString();
    }
    // The recomputation is not rolled back: the quantity written before the failing step stays in
    // the row.
    EXPECT_EQ(i("prod01_celk"), 100000) << "figures written before the failing step stay";
    EXPECT_EQ(s("pohledavky"), QString()) << "later steps are not run";
}

TEST_F(CalcTest, RowNumberComesFromTheColumnName) {
    // The row is the two digits after the prefix, with or without a suffix after an underscore.
    EXPECT_EQ(calc::rowOfColumn(QStringLiteral("prod07_hekt")), QStringLiteral("07"));
    EXPECT_EQ(calc::rowOfColumn(QStringLiteral("plan16")), QStringLiteral("16"));
    EXPECT_EQ(calc::rowOfColumn(QStringLiteral("plan12_pv")), QStringLiteral("12"));
}
