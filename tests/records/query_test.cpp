/*
 * Exercises ZQuery and ZField against a live test database, each test getting a fresh
 * TestDatabase, a connection from it, and a list of every SQL text that connection reports. Most
 * tests insert a row into zadost_kredit through the helper, open it through the query, call edit,
 * change fields and post. They then read the result through db->scalar, which runs on another
 * connection, so the server's own copy is checked rather than the query's. Together they cover
 * conversions under the current decimal separator, the dataset states, the update a post sends
 * with its check of what was read, transactions, the cp1250 code page, column limits under two
 * sql_modes, and keys of several columns.
 */
#include "common/error.h"
#include "common/formatsettings.h"
#include "records/query.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

using namespace varnok;
using varnok::test::TestDatabase;

namespace {

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // VARNOK_REQUIRE_SERVER runs before anything below touches a server.
        VARNOK_REQUIRE_SERVER();
        db = std::make_unique<TestDatabase>();
        conn = db->connect();
        // The listener is added before the query exists, so every statement the query sends
        // through this connection lands in heard.
        conn->addListener([this](const QString &sql) { heard << sql; });
        q = std::make_unique<ZQuery>(conn.get());
        // The object name appears in the query's error texts, as in the "ZQuery1: Field ... not
        // found" line the lookup test expects.
        q->setObjectName(QStringLiteral("ZQuery1"));
    }
    // Several tests switch the separator to a comma, and that setting is not held by the fixture.
    // TearDown restores the period even after a failed expectation, so a following test does not
    // start with a comma.
    void TearDown() override { setDecimalSeparator(u'.'); }

    // The defaults match the row most tests insert. The values are pasted into the text between
    // double quotes as they are, so only plain values such as digits suit this helper.
    void openRow(const QString &ico = QStringLiteral("123"), int year = 2017) {
        q->setSqlText(
            QStringLiteral("select * from zadost_kredit where ico = \"%1\" and rok = \"%2\"")
                .arg(ico)
                .arg(year));
        q->open();
    }
    // Looks a column up in the current row. fieldByName throws Error for an unknown name and for a
    // closed query, as the tests below show.
    ZField &f(const char *name) { return q->fieldByName(QString::fromLatin1(name)); }

    // Members are destroyed in reverse order: q first, then conn, then db. The query, which holds
    // a raw pointer to conn, never outlives its connection.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ZConnection> conn;
    std::unique_ptr<ZQuery> q;
    // Statements in the order the connection reported them. Tests clear it just before a post, so
    // what remains is exactly what the post sent.
    QStringList heard;
};

} // namespace

TEST_F(QueryTest, AccessorConversions) {
    // The row holds one of each kind the accessors read: an integer, decimals ending in .5 and
    // .25, a NULL decimal, text with Czech letters and a date.
    db->exec(QStringLiteral(
        "insert into zadost_kredit (ico, rok, prod01_hekt, prod01_nahe, prod02_nahe, "
        "prod03_nahe, prod04_nahe, prod05_nahe, kredit, nazevpodni, priznani) values "
        "('123', 2017, -42, 2.50, 3.50, -2.50, 7.25, NULL, 60.50, 'Statek Kouřim', "
        "'2018-03-05')"));
    // asString formats with the separator in force at the time of the call. Here that gives "2,5",
    // and after the switch back at the end it gives "2.5".
    setDecimalSeparator(u',');
    openRow();
    struct Case {
        const char *column;
        int asInteger;
        double asFloat;
        const char *asString;
        bool isNull;
    };
    // asInteger rounds a half to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and
    // 60.5 gives 60. A non-half fraction such as 7.25 goes to the nearer integer, 7. prod06_hekt
    // is left out of the insert and reads as NULL, like the explicit NULL.
    const Case cases[] = {
        {"prod01_hekt", -42, -42.0, "-42", false},
        {"prod01_nahe", 2, 2.5, "2,5", false},    // half to even: down
        {"prod02_nahe", 4, 3.5, "3,5", false},    // half to even: up
        {"prod03_nahe", -2, -2.5, "-2,5", false}, // negative half to even
        {"prod04_nahe", 7, 7.25, "7,25", false},
        {"prod05_nahe", 0, 0.0, "", true}, // NULL
        {"prod06_hekt", 0, 0.0, "", true}, // NULL integer
        {"kredit", 60, 60.5, "60,5", false},
    };
    // Each expectation streams the column name, so a failure says which case broke.
    for (const Case &c : cases) {
        ZField &field = f(c.column);
        EXPECT_EQ(field.asInteger(), c.asInteger) << c.column;
        EXPECT_DOUBLE_EQ(field.asFloat(), c.asFloat) << c.column;
        EXPECT_EQ(field.asString(), QString::fromUtf8(c.asString)) << c.column;
        EXPECT_EQ(field.isNull(), c.isNull) << c.column;
    }
    EXPECT_EQ(f("nazevpodni").asString(), QStringLiteral("Statek Kouřim"));
    EXPECT_EQ(f("priznani").asDate(), QDate(2018, 3, 5));
    setDecimalSeparator(u'.');
    EXPECT_EQ(f("prod01_nahe").asString(), QStringLiteral("2.5"));
}

// The lookup ignores case, and an unknown name throws Error. Its message has two lines: first a
// Czech sentence for the user, then the query's object name with the lower-level text.
TEST_F(QueryTest, FieldLookupIgnoresCaseAndRefusesUnknownNames) {
    db->exec(
        QStringLiteral("insert into zadost_kredit (ico, rok, zavazky) values ('123', 2017, 5)"));
    openRow();
    EXPECT_EQ(q->fieldByName(QStringLiteral("ZAVAZKY")).asInteger(), 5);
    try {
        q->fieldByName(QStringLiteral("prod20_hekt"));
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("V datech z databáze chybí pole „prod20_hekt“: databáze "
                                 "neodpovídá této verzi programu. Správce ji musí převést "
                                 "skriptem upgrade.sql a ověřit programem varnok05-kontrola.\n"
                                 "ZQuery1: Field 'prod20_hekt' not found"));
    }
}

TEST_F(QueryTest, SetAsStringConvertsOrRefusesWithTheFieldMessage) {
    db->exec(QStringLiteral("insert into zadost_kredit (ico, rok) values ('123', 2017)"));
    // setAsString parses numbers with the current separator, so "2,5" is a number here and "2,5,1"
    // is not.
    setDecimalSeparator(u',');
    openRow();
    // Setting a field requires the query to be in an editing state, as StateAndModifiedFlag shows.
    q->edit();
    struct Case {
        const char *column;
        const char *text;
        const char *error; // empty: accepted
        const char *stored;
    };
    // Integers accept a leading plus or minus but refuse an inner minus and the 11-digit value. A
    // very long text is quoted in the message cut to 59 characters plus an ellipsis. Floats take
    // exponent notation ("1E2" stores 100) and refuse a second separator. An empty text leaves the
    // field NULL.
    const Case cases[] = {
        {"prod01_hekt", "12", "", "12"},
        {"prod01_hekt", "-7", "", "-7"},
        {"prod01_hekt", "+7", "", "7"},
        {"prod01_hekt", "1-2", "'1-2' is not a valid integer value for field 'prod01_hekt'",
         nullptr},
        {"prod01_hekt", "99999999999",
         "'99999999999' is not a valid integer value for field 'prod01_hekt'", nullptr},
        {"prod01_hekt", "123456789012345678901234567890123456789012345678901234567890123",
         "'12345678901234567890123456789012345678901234567890123456789…' is not a valid integer "
         "value for field 'prod01_hekt'",
         nullptr},
        {"prod01_nahe", "2,5", "", "2,5"},
        {"prod01_nahe", "1E2", "", "100"},
        {"prod01_nahe", "2,5,1",
         "'2,5,1' is not a valid floating point value for field 'prod01_nahe'", nullptr},
        {"prod01_nahe", "", "", ""},
        {"nazevpodni", "Žluťoučký kůň", "", "Žluťoučký kůň"},
    };
    for (const Case &c : cases) {
        ZField &field = f(c.column);
        // The text is taken before the set, so a refusal can be shown to leave the field
        // unchanged.
        const QString before = field.asString();
        try {
            field.setAsString(QString::fromUtf8(c.text));
            EXPECT_STREQ(c.error, "") << c.column << " " << c.text;
            EXPECT_EQ(field.asString(), QString::fromUtf8(c.stored));
        } catch (const FieldError &e) {
            // A Czech sentence naming the field first, the conversion's
            // own text on the last line.
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("Do pole „%1“ patří ").arg(QLatin1String(c.column))))
                << e.message().toStdString();
            // The last line of the message is the conversion's own text, and the first is the
            // Czech sentence. column() returns the field name by itself for the caller.
            EXPECT_EQ(e.message().section(u'\n', -1), QString::fromUtf8(c.error));
            EXPECT_EQ(e.column(), QLatin1String(c.column));
            EXPECT_EQ(field.asString(), before) << "a refused text must not change the field";
        }
    }
    // The last prod01_nahe case set an empty text, which gives NULL rather than zero.
    EXPECT_TRUE(f("prod01_nahe").isNull());
}

TEST_F(QueryTest, StateAndModifiedFlag) {
    db->exec(
        QStringLiteral("insert into zadost_kredit (ico, rok, zavazky) values ('123', 2017, 5)"));
    // A query that was never opened is Inactive and has no fields.
    EXPECT_EQ(q->state(), DataSetState::Inactive);
    openRow();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_FALSE(q->modified());
    // Writing in Browse throws; edit has to come first.
    EXPECT_THROW(f("zavazky").setAsInteger(1), Error) << "writing needs edit state";
    q->edit();
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_FALSE(q->modified());
    // Any set turns modified on, even one that stores the value already there.
    f("zavazky").setAsInteger(5); // the same value still marks the row
    EXPECT_TRUE(q->modified());
    // A second edit keeps both the pending change and the flag.
    q->edit(); // already editing: nothing happens
    EXPECT_TRUE(q->modified());
    q->post();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_FALSE(q->modified());
    q->edit();
    f("zavazky").setAsInteger(9);
    // close goes straight to Inactive. It drops the unposted 9 and the flag, and afterwards the
    // lookup fails because no row is open.
    q->close();
    EXPECT_EQ(q->state(), DataSetState::Inactive);
    EXPECT_FALSE(q->modified());
    EXPECT_EQ(db->scalar(QStringLiteral("select zavazky from zadost_kredit")), QStringLiteral("5"))
        << "close drops edits that were not posted";
    EXPECT_THROW(q->fieldByName(QStringLiteral("zavazky")), Error);
}

TEST_F(QueryTest, PostWritesOnlyTheChangedColumnsByPrimaryKey) {
    db->exec(QStringLiteral("insert into zadost_kredit (ico, rok, zavazky, nakup_min, pozn_duvod) "
                            "values ('123', 2017, 5, 6, 'puvodni')"));
    openRow();
    // The key is read now so the expected WHERE text can be built from it.
    const QString id = f("id").asString();
    // Another program changes a column meanwhile.
    db->exec(QStringLiteral("update zadost_kredit set nakup_min = 66"));
    // The other program's change to nakup_min came after open, and the post must leave it alone.
    q->edit();
    f("zavazky").setAsInteger(50);
    f("pozn_duvod").setAsString(QStringLiteral("nový \"důvod\" s 'apostrofem' a \\"));
    f("prod01_hekt").setAsInteger(0);
    // prod01_hekt is written and then cleared back to the NULL that was read, so it is not part of
    // the update. Only zavazky and pozn_duvod differ from what was read.
    f("prod01_hekt").clear(); // written, but back to what was read
    heard.clear();
    q->post();
    // Exactly one statement is heard during the post, the update itself.
    ASSERT_EQ(heard.size(), 1);
    // The update sets only the changed columns and escapes quotes and the backslash with
    // backslashes. It finds the row by `id` and, for each changed column, adds a null-safe <=>
    // test against the value read. A number is compared as written; a text is compared as the hex
    // of its cp1250 bytes. nakup_min is not tested, so the other program's 66 survives.
    EXPECT_EQ(heard.front(),
              QStringLiteral("update `zadost_kredit` set `zavazky` = 50, `pozn_duvod` = 'nový "
                             "\\\"důvod\\\" s \\'apostrofem\\' a \\\\' where `id` = ") +
                  id +
                  QStringLiteral(" and `zavazky` <=> 5 and hex(convert(`pozn_duvod` using "
                                 "cp1250)) <=> '7075766F646E69'"));
    EXPECT_EQ(db->scalar(QStringLiteral("select nakup_min from zadost_kredit")),
              QStringLiteral("66"));
    EXPECT_EQ(db->scalar(QStringLiteral("select zavazky from zadost_kredit")),
              QStringLiteral("50"));
    EXPECT_EQ(db->scalar(QStringLiteral("select pozn_duvod from zadost_kredit")),
              QStringLiteral("nový \"důvod\" s 'apostrofem' a \\"));
}

TEST_F(QueryTest, PostWithoutChangesSendsNothing) {
    db->exec(
        QStringLiteral("insert into zadost_kredit (ico, rok, zavazky) values ('123', 2017, 5)"));
    // The value set equals the one read. modified turns on, but post compares with what was read,
    // sends nothing and still returns to Browse.
    openRow();
    q->edit();
    f("zavazky").setAsInteger(5);
    heard.clear();
    q->post();
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(q->state(), DataSetState::Browse);
}

TEST_F(QueryTest, EditOnAnEmptyResultInsertsARow) {
    // The select finds no row, so edit enters Insert rather than Edit.
    openRow(QStringLiteral("999"));
    EXPECT_TRUE(q->isEmpty());
    q->edit();
    EXPECT_EQ(q->state(), DataSetState::Insert);
    f("ico").setAsString(QStringLiteral("999"));
    f("rok").setAsInteger(2017);
    // post inserts the row, and afterwards the query holds it, with id equal to the one the server
    // stored.
    q->post();
    EXPECT_FALSE(q->isEmpty());
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zadost_kredit where ico = '999'")),
              QStringLiteral("1"));
    EXPECT_EQ(f("id").asString(),
              db->scalar(QStringLiteral("select id from zadost_kredit where ico = '999'")));
}

TEST_F(QueryTest, TransactionStatementsReallyCommitAndUndo) {
    db->exec(
        QStringLiteral("insert into zadost_kredit (ico, rok, zavazky) values ('123', 2017, 5)"));
    // run replaces the query's statement list through sql() and executes it on the query's own
    // connection. Transaction statements therefore apply to the same session the posts use.
    auto run = [this](const char *sql) {
        q->sql().clear();
        q->sql() << QString::fromLatin1(sql);
        q->execSQL();
    };
    const QString probe = QStringLiteral("select zavazky from zadost_kredit");
    run("start transaction");
    openRow();
    q->edit();
    f("zavazky").setAsInteger(6);
    q->post();
    // db->scalar runs on another connection, which does not see the uncommitted 6.
    EXPECT_EQ(db->scalar(probe), QStringLiteral("5")) << "another connection must not see it yet";
    run("rollback");
    // After rollback the 5 remains. The second round commits 7, and then the other connection sees
    // it.
    EXPECT_EQ(db->scalar(probe), QStringLiteral("5"));

    run("start transaction");
    openRow();
    q->edit();
    f("zavazky").setAsInteger(7);
    q->post();
    run("commit");
    EXPECT_EQ(db->scalar(probe), QStringLiteral("7"));
}

TEST_F(QueryTest, CzechTextTravelsInWindows1250) {
    db->exec(QStringLiteral("insert into zadost_kredit (ico, rok) values ('123', 2017)"));
    // The session is switched to cp1250 before the row is read, so text travels in that code page
    // both ways.
    q->setSqlText(QStringLiteral("set names cp1250"));
    q->execSQL();
    openRow();
    q->edit();
    // Czech letters, an en dash and German letters, all of which the test expects cp1250 to carry.
    const QString text = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy – Grüße, Straße");
    f("nazevpodni").setAsString(text);
    // The check below compares the server's utf8mb4 hex of the column with the upper-case hex of
    // the text's own UTF-8 bytes.
    q->post();
    // Check the server's own UTF-8 copy, not our round trip.
    EXPECT_EQ(db->scalar(QStringLiteral(
                  "select hex(convert(nazevpodni using utf8mb4)) from zadost_kredit")),
              QString::fromLatin1(text.toUtf8().toHex().toUpper()));
    openRow();
    // Reopening reads the text back through the query, completing the round trip.
    EXPECT_EQ(f("nazevpodni").asString(), text);
}

TEST_F(QueryTest, TextTheCodePageCannotHoldIsRefused) {
    db->exec(QStringLiteral(
        "insert into zadost_kredit (ico, rok, nazevpodni) values ('123', 2017, 'Agro')"));
    openRow();
    q->edit();
    try {
        // Cyrillic letters have no cp1250 form. The set throws an Error naming the column and
        // containing the letter, and the field keeps "Agro", so the later post succeeds with the
        // old text.
        f("nazevpodni").setAsString(QStringLiteral("Агро"));
        FAIL() << "Cyrillic text was accepted";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nazevpodni")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("А"))) << e.message().toStdString();
    }
    EXPECT_EQ(f("nazevpodni").asString(), QStringLiteral("Agro"));
    q->post();
    EXPECT_EQ(db->scalar(QStringLiteral("select nazevpodni from zadost_kredit")),
              QStringLiteral("Agro"));
}

TEST_F(QueryTest, FirstPostsPendingEdits) {
    db->exec(
        QStringLiteral("insert into zadost_kredit (ico, rok, zavazky) values ('123', 2017, 5)"));
    openRow();
    q->edit();
    f("zavazky").setAsInteger(8);
    // first() during an edit posts the pending change before it moves. The query ends in Browse
    // and the server holds 8.
    q->first();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_EQ(db->scalar(QStringLiteral("select zavazky from zadost_kredit")), QStringLiteral("8"));
}

// What a column holds is what the server says of it, here a table whose
// columns differ from the program's schema, under a strict and a lenient
// server alike: nothing is cut or rounded without a word.
TEST_F(QueryTest, ColumnsTakeNoMoreThanTheServerDefinesUnderEverySqlMode) {
    // The alter narrows several columns to sizes and types the program's schema does not have.
    // prod01_nahe and ulicecislo keep their usual definitions, which the info checks read back as
    // a 10-digit decimal with 2 places and a 100-character text.
    db->exec(QStringLiteral("alter table zadost_kredit modify nazevpodni varchar(10), "
                            "modify prod02_nahe double, modify prod03_nahe float, "
                            "modify prod04_nahe decimal(4,1), modify kredit decimal(5,2) "
                            "unsigned"));
    setDecimalSeparator(u',');
    // 100 copies of a letter that takes two bytes in UTF-8, so the limit is counted in characters.
    const QString longest = QString(100, u'ř');
    struct Case {
        const char *column;
        QString text;
        const char *error; // empty: accepted and kept whole by the server
    };
    // A DECIMAL(p,s) text is refused when, after any exponent is applied, it has more than s
    // places or more than p-s whole digits. prod01_nahe takes 8 whole digits: 12345678,99 fits,
    // but 123456789 and 1,5e8 do not. 5,1e-1 is 0,51 and fits, while 5,12e-1 is 0,512. Trailing
    // zeros, as in 5,120, do not count. Double and float columns have no scale and take any
    // places.
    const Case cases[] = {
        {"nazevpodni", QStringLiteral("0123456789"), ""},
        {"nazevpodni", QStringLiteral("Žluťoučký "), ""},
        {"nazevpodni", QStringLiteral("0123456789x"),
         "Text pole „nazevpodni“ je příliš dlouhý: má 11 znaků, pole jich pojme nejvýše 10. Text "
         "zkraťte, nebo klávesou Esc vraťte předchozí."},
        {"ulicecislo", longest, ""},
        {"ulicecislo", longest + u'x',
         "Text pole „ulicecislo“ je příliš dlouhý: má 101 znaků, pole jich pojme nejvýše 100. "
         "Text zkraťte, nebo klávesou Esc vraťte předchozí."},
        {"prod01_nahe", QStringLiteral("5,12"), ""},
        {"prod01_nahe", QStringLiteral("5,1e-1"), ""},
        {"prod01_nahe", QStringLiteral("5,125"),
         "Pole „prod01_nahe“ uchová desetinných míst nejvýše 2, „5,125“ jich má víc. "
         "Opravte hodnotu, nebo klávesou Esc vraťte předchozí."},
        {"prod01_nahe", QStringLiteral("5,12e-1"),
         "Pole „prod01_nahe“ uchová desetinných míst nejvýše 2, „5,12e-1“ jich má víc. "
         "Opravte hodnotu, nebo klávesou Esc vraťte předchozí."},
        // A DECIMAL's precision: a non-strict server would clip the
        // number to the largest it holds.
        {"prod01_nahe", QStringLiteral("12345678,99"), ""},
        {"prod01_nahe", QStringLiteral("-12345678,99"), ""},
        {"prod01_nahe", QStringLiteral("123456789"),
         "Číslo 123456789 se do pole „prod01_nahe“ nevejde: pole pojme nejvýše 8 číslic před "
         "desetinnou čárkou. Opravte hodnotu, nebo klávesou Esc vraťte předchozí."},
        {"prod01_nahe", QStringLiteral("1,5e8"),
         "Číslo 1,5e8 se do pole „prod01_nahe“ nevejde: pole pojme nejvýše 8 číslic před "
         "desetinnou čárkou. Opravte hodnotu, nebo klávesou Esc vraťte předchozí."},
        {"prod01_nahe", QStringLiteral("5,120"), ""},
        {"prod04_nahe", QStringLiteral("2,50"), ""},
        {"prod04_nahe", QStringLiteral("999,90"), ""},
        {"prod04_nahe", QStringLiteral("-999,9"), ""},
        {"prod04_nahe", QStringLiteral("2,55"),
         "Pole „prod04_nahe“ uchová desetinných míst nejvýše 1, „2,55“ jich má víc. "
         "Opravte hodnotu, nebo klávesou Esc vraťte předchozí."},
        {"prod04_nahe", QStringLiteral("1000"),
         "Číslo 1000 se do pole „prod04_nahe“ nevejde: pole pojme nejvýše 3 číslic před "
         "desetinnou čárkou. Opravte hodnotu, nebo klávesou Esc vraťte předchozí."},
        {"kredit", QStringLiteral("999,99"), ""},
        {"kredit", QStringLiteral("1000"),
         "Číslo 1000 se do pole „kredit“ nevejde: pole pojme nejvýše 3 číslic před "
         "desetinnou čárkou. Opravte hodnotu, nebo klávesou Esc vraťte předchozí."},
        {"prod02_nahe", QStringLiteral("5,125"), ""},
        {"prod02_nahe", QStringLiteral("0,0001234"), ""},
        {"prod03_nahe", QStringLiteral("5,125"), ""},
    };
    // Each mode starts from a fresh single row and sets the session's sql_mode on the query's
    // connection. The refusals must come out the same whether the server is strict or lenient.
    for (const char *mode : {"STRICT_TRANS_TABLES", ""}) {
        SCOPED_TRACE(mode);
        db->exec(QStringLiteral("delete from zadost_kredit"));
        db->exec(QStringLiteral("insert into zadost_kredit (ico, rok) values ('123', 2017)"));
        conn->run(QStringLiteral("set session sql_mode = '%1'").arg(QLatin1String(mode)));
        openRow();
        // info() describes the columns of the opened result: length in characters, scale -1 for a
        // type without fixed places, and precision as the total number of digits.
        EXPECT_EQ(f("nazevpodni").info().length, 10);
        EXPECT_EQ(f("ulicecislo").info().length, 100) << "characters, not bytes of utf8mb4";
        EXPECT_EQ(f("prod01_nahe").info().scale, 2);
        EXPECT_EQ(f("prod02_nahe").info().scale, -1);
        EXPECT_EQ(f("prod01_nahe").info().precision, 10);
        EXPECT_EQ(f("prod04_nahe").info().precision, 4);
        EXPECT_EQ(f("kredit").info().precision, 5) << "unsigned: no sign in the length";
        for (const Case &c : cases) {
            // Only the first 12 characters of the text go into the trace, because longest would
            // fill it.
            SCOPED_TRACE(c.column + (" " + c.text.left(12).toStdString()));
            // Each case edits again, because the previous post returned the query to Browse. After
            // a refusal the query is still in Edit, and edit then does nothing.
            q->edit();
            ZField &field = f(c.column);
            const QString before = field.asString();
            try {
                field.setAsString(c.text);
                EXPECT_STREQ(c.error, "");
            } catch (const Error &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
                EXPECT_EQ(field.asString(), before) << "a refused text changes nothing";
                // A refused case is not posted, so the row keeps the value from the last accepted
                // case.
                continue;
            }
            // kept is the text the field shows after its own conversion. After the post and a
            // reopen the server must give back the same text. count staying 1 shows that the post
            // updated the row and did not insert one.
            const QString kept = field.asString();
            q->post();
            openRow();
            EXPECT_EQ(f(c.column).asString(), kept) << "the server keeps what the field shows";
            EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zadost_kredit")),
                      QStringLiteral("1"));
        }
    }
}

TEST_F(QueryTest, AnEmptiedTextStoresNullUnlessTheColumnRefusesNull) {
    // kod_nn refuses NULL, and strict mode below makes the server reject a NULL written to it.
    db->exec(QStringLiteral("alter table zadost_kredit add column kod_nn varchar(5) not null "
                            "default 'x'"));
    db->exec(QStringLiteral("insert into zadost_kredit (ico, rok, nazevpodni, kod_nn) values "
                            "('123', 2017, 'Statek', 'abc')"));
    conn->run(QStringLiteral("set session sql_mode = 'STRICT_TRANS_TABLES'"));
    openRow();
    q->edit();
    // An emptied text stores NULL in the nullable nazevpodni and an empty string in kod_nn, as the
    // two checks after the post show.
    f("nazevpodni").setAsString(QString());
    f("kod_nn").setAsString(QString());
    q->post();
    EXPECT_EQ(db->scalar(QStringLiteral("select nazevpodni is null from zadost_kredit")),
              QStringLiteral("1"));
    EXPECT_EQ(db->scalar(QStringLiteral("select concat('[', kod_nn, ']') from zadost_kredit")),
              QStringLiteral("[]"));
}

// The post's check of what it read must hold for every column type an
// office's schema may use, or a save would report conflicts nobody made.
TEST_F(QueryTest, TheReadCheckMatchesEveryColumnTypeAsTheServerSentIt) {
    db->exec(QStringLiteral(
        "create table jina (id int not null auto_increment primary key, f float, d double, "
        "n decimal(12,3), t varchar(40), dt date, tm datetime, b varbinary(10), i bigint)"));
    // Each value is one whose text form could drift: float 0.1, double 1e-7, a decimal with
    // trailing zeros, text with quotes, a backslash and Czech letters, a date, a datetime, binary
    // bytes and a bigint too large for a double to hold exactly.
    db->exec(QStringLiteral(
        "insert into jina (f, d, n, t, dt, tm, b, i) values (0.1, 1e-7, -12.500, 'O''Brien \"x\" "
        "\\\\ žluť', '2017-04-01', '2017-04-01 08:09:10', x'00ff27', -9007199254740993)"));
    q->setSqlText(QStringLiteral("select * from jina"));
    q->open();
    q->edit();
    // Every column is emptied, so each goes into the update with its own check against the value
    // read. A mismatch in any one would make post throw.
    for (const char *column : {"f", "d", "n", "t", "dt", "tm", "b", "i"})
        f(column).setAsString(QString());
    heard.clear();
    q->post(); // a false conflict would throw
    ASSERT_EQ(heard.size(), 1) << heard.join(u'\n').toStdString();
    // concat_ws skips NULLs and gives an empty string when every value is NULL. The count below
    // confirms NULL for each column except the text column.
    EXPECT_EQ(db->scalar(QStringLiteral("select concat_ws('/', f, d, n, t, dt, tm, b, i) from "
                                        "jina")),
              QString());
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from jina where f is null and d is null "
                                        "and n is null and dt is null and b is null and i is "
                                        "null")),
              QStringLiteral("1"));
}

// A number computed into a DECIMAL column is refused as a typed one is.
TEST_F(QueryTest, AComputedNumberBeyondADecimalsPrecisionIsRefused) {
    db->exec(QStringLiteral("alter table zadost_kredit modify kredit decimal(5,2)"));
    db->exec(QStringLiteral("insert into zadost_kredit (ico, rok, kredit) values ('123', 2017, "
                            "1)"));
    // The server is lenient here, so any refusal must come from the field.
    conn->run(QStringLiteral("set session sql_mode = ''"));
    openRow();
    q->edit();
    // setAsFloat and setAsInteger check precision as setAsString does. Both 1000 and -1000 have
    // four whole digits where decimal(5,2) allows three, and 999.996 rounded to two places becomes
    // 1000.00. -999.99 fits and is stored exactly.
    EXPECT_THROW(f("kredit").setAsFloat(1000.0), Error);
    EXPECT_THROW(f("kredit").setAsInteger(-1000), Error);
    EXPECT_THROW(f("kredit").setAsFloat(999.996), Error) << "rounds to 1000,00";
    f("kredit").setAsFloat(-999.99);
    q->post();
    EXPECT_EQ(db->scalar(QStringLiteral("select kredit from zadost_kredit")),
              QStringLiteral("-999.99"));
}

// With a key of two columns the update and its check name both, or a post
// would write every row that shares the first.
TEST_F(QueryTest, APrimaryKeyOfSeveralColumnsIsUsedWhole) {
    db->exec(QStringLiteral("create table dvojklic (a int not null, b int not null, v int, "
                            "t varchar(20), primary key (a, b))"));
    db->exec(QStringLiteral("insert into dvojklic values (1, 1, 10, 'x'), (1, 2, 20, 'y'), "
                            "(2, 2, 30, 'z')"));
    q->setSqlText(QStringLiteral("select * from dvojklic where a = 1 and b = 2"));
    q->open();
    // keyCondition joins every key column, with the value read, by "and". lockingSelect puts the
    // given column list into a select of that one row with "for update".
    EXPECT_EQ(q->keyCondition(), QStringLiteral("`a` = 1 and `b` = 2"));
    EXPECT_EQ(q->lockingSelect(QStringLiteral("*")),
              QStringLiteral("select * from `dvojklic` where `a` = 1 and `b` = 2 for update"));
    q->edit();
    f("v").setAsInteger(25);
    q->post();
    // Only the row (1,2) changes, to 25.
    EXPECT_EQ(db->scalar(QStringLiteral("select group_concat(v order by a, b) from dvojklic")),
              QStringLiteral("10,25,30"));
    // The check of what was read also finds the one row.
    db->exec(QStringLiteral("update dvojklic set t = 'jinak' where a = 1 and b = 2"));
    // The query still holds the 'y' it read, while the server now holds 'jinak'. The check on t
    // fails, so post throws WriteConflict and writes nothing.
    q->edit();
    f("t").setAsString(QStringLiteral("moje"));
    EXPECT_THROW(q->post(), WriteConflict);
    EXPECT_EQ(db->scalar(QStringLiteral("select group_concat(t order by a, b) from dvojklic")),
              QStringLiteral("x,jinak,z"));
}

// Text is checked byte for byte: under the column's collation "NOVAK"
// equals "Novák", and another program's correction would be overwritten
// unasked.
TEST_F(QueryTest, TheReadCheckComparesTextByItsBytes) {
    db->exec(QStringLiteral("insert into zadost_kredit (ico, rok, partner) values ('123', 2017, "
                            "'NOVAK')"));
    // Precondition: under the column's collation 'NOVAK' and 'Novák' compare equal, so a
    // collation-based check would see no change.
    ASSERT_EQ(db->scalar(QStringLiteral("select count(*) from zadost_kredit where partner = "
                                        "'Novák'")),
              QStringLiteral("1"))
        << "the column's collation takes both for one";
    openRow();
    // The correction comes after the row was read into the query.
    db->exec(QStringLiteral("update zadost_kredit set partner = 'Novák'"));
    q->edit();
    f("partner").setAsString(QStringLiteral("NOVAK Jan"));
    try {
        q->post();
        FAIL() << "the other program's correction was overwritten";
    } catch (const WriteConflict &c) {
        // WriteConflict lists each field whose server value differs from the one read; theirs
        // holds the server's current text.
        ASSERT_EQ(c.fields().size(), 1u);
        EXPECT_EQ(c.fields().front().theirs, QStringLiteral("Novák"));
    }
    EXPECT_EQ(db->scalar(QStringLiteral("select partner from zadost_kredit")),
              QStringLiteral("Novák"));
}
