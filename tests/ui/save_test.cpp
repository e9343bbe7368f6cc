// Saving and closing through the real window; the server's rows and the
// statements it received are what the tests compare.
#include "app/state.h"
#include "records/query.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"
#include "ui/dbedit.h"
#include "ui/messagedialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// The statement the window reopens its query with after each commit; the values are in double
// quotes, so tests compare it character for character.
const QString kSel =
    QStringLiteral("select * from zadost_kredit where ico = \"123\" and rok = \"2017\"");

// Each test starts from one company in adresarbor with kreditnavi 10 and one zadost_kredit row for
// 2017 with zadost 150, priznani set and zavazky 5. The window is opened on that company and year
// and shown.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        fx = std::make_unique<FormFixture>();
        db().exec(QStringLiteral("insert into adresarbor (ico, kreditnavi) values ('123', 10)"));
        db().exec(QStringLiteral(
            "insert into zadost_kredit (ico, rok, nazevpodni, zadost, priznani, zavazky) "
            "values ('123', 2017, 'Statek', 150, '2017-04-01', 5)"));
        // Only covers the create and show calls below. It ends with SetUp, so each test installs
        // its own answers.
        DialogAnswerer none({});
        fx->create({QStringLiteral("123"), QStringLiteral("2017")});
        fx->show();
        // Cleared so that only the statements a test itself causes are compared.
        fx->statements.clear();
    }
    TestDatabase &db() { return fx->db(); }
    TForm1 &form() { return fx->form(); }
    ZQuery &q() { return *form().ZQuery1; }
    // Calls edit first so the query enters Edit state and counts as modified. An empty QString is
    // how the tests blank a column.
    void setColumn(const char *column, const QString &text) {
        q().edit();
        q().fieldByName(QString::fromLatin1(column)).setAsString(text);
    }
    // Clicks the real save button, so the form's own click handling runs, not a method called
    // directly.
    void save() { QTest::mouseClick(form().suiButton3, Qt::LeftButton); }
    // Reads through the fixture's database rather than the window's query, so it shows what the
    // server holds. FailedCommitKeepsTheValuesOnScreen still uses it after the window's connection
    // is killed.
    QString server(const char *sql) { return db().scalar(QString::fromLatin1(sql)); }

    std::unique_ptr<FormFixture> fx;
};

} // namespace

TEST_F(SaveTest, SaveWithoutChangesStillCommitsReopensAndAsks) {
    // Answer 2 declines the order-data question. kreditnavi must then stay 10, yet the commit and
    // reselect are still sent.
    DialogAnswerer answers({2});
    save();
    EXPECT_EQ(fx->statements,
              (QStringList{QStringLiteral("commit"), QStringLiteral("start transaction"), kSel}));
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Uložit částku kreditu do objednávek?")});
    EXPECT_EQ(q().state(), DataSetState::Browse);
    EXPECT_FALSE(q().modified());
    EXPECT_EQ(server("select kreditnavi from adresarbor"), QStringLiteral("10"));
}

TEST_F(SaveTest, OrderDataWrittenAndConfirmedThenTheQuestionComesBack) {
    setColumn("zavazky", QStringLiteral("77"));
    // Held in a unique_ptr so it can be destroyed before the second save. The first 1 accepts the
    // question and the second closes the confirmation.
    auto answers = std::make_unique<DialogAnswerer>(QList<int>{1, 1});
    save();
    // The row is read again under a lock before the update, and the amount
    // for the order data is read under a lock before that update. Each
    // change's history entries, and the last change set from them, go in
    // just before its commit; the order data's just before its update,
    // which they read the old amount for.
    ASSERT_EQ(fx->statements.size(), 12) << fx->statements.join(u'\n').toStdString();
    // Built from the server's id for the row. Both locked reads below end in this same where
    // clause with "for update".
    const QString key = QStringLiteral(" from `zadost_kredit` where `id` = ") +
                        db().scalar(QStringLiteral("select id from zadost_kredit")) +
                        QStringLiteral(" for update");
    const QString entry = QStringLiteral("insert into zadost_kredit_historie ");
    const QString last = QStringLiteral("insert into zadost_kredit_posledni_zmena ");
    EXPECT_EQ(fx->statements.at(0), QStringLiteral("select *") + key);
    EXPECT_TRUE(fx->statements.at(1).startsWith(
        QStringLiteral("update `zadost_kredit` set `zavazky` = 77")));
    EXPECT_TRUE(fx->statements.at(2).startsWith(entry)) << fx->statements.at(2).toStdString();
    EXPECT_TRUE(fx->statements.at(3).startsWith(last)) << fx->statements.at(3).toStdString();
    // The first change commits, then the window restarts its transaction and reselects with kSel.
    // After that it reads zadost under a lock for the order data.
    EXPECT_EQ(fx->statements.mid(4, 4),
              (QStringList{QStringLiteral("commit"), QStringLiteral("start transaction"), kSel,
                           QStringLiteral("select `zadost`") + key}));
    EXPECT_TRUE(fx->statements.at(8).startsWith(entry)) << fx->statements.at(8).toStdString();
    EXPECT_TRUE(fx->statements.at(9).startsWith(last)) << fx->statements.at(9).toStdString();
    // The order data takes the zadost value 150 from the row. It has its own commit, so the
    // window's transaction ends twice in one save.
    EXPECT_EQ(
        fx->statements.mid(10),
        (QStringList{QStringLiteral("update adresarbor set kreditnavi = 150 where ico = \"123\""),
                     QStringLiteral("commit")}));
    // One history entry for the row's change and one for the order-data change, as at positions 2
    // and 8.
    EXPECT_EQ(server("select count(*) from zadost_kredit_historie"), QStringLiteral("2"));
    EXPECT_EQ(answers->texts,
              (QStringList{QStringLiteral("Uložit částku kreditu do objednávek?"),
                           QStringLiteral("Částka kreditu do objednávek uložena!")}));
    // Destroying it here lets the next answerer take over the boxes of the second save.
    answers.reset();
    EXPECT_EQ(server("select kreditnavi from adresarbor where ico = '123'"), QStringLiteral("150"));
    EXPECT_EQ(server("select zavazky from zadost_kredit"), QStringLiteral("77"));

    // A second save shows the question form again, with both buttons.
    DialogAnswerer second({2});
    save();
    EXPECT_EQ(second.texts, QStringList{QStringLiteral("Uložit částku kreditu do objednávek?")});
    // The question form keeps both buttons after a confirmed save, so a later save can still be
    // declined.
    EXPECT_EQ(form().ulozit->ButtonCount, 2);
    EXPECT_EQ(form().ulozit->Button1Caption, QStringLiteral("uložit"));
}

TEST_F(SaveTest, MissingDateCommitsTheRowButLeavesTheOrderData) {
    // Blanking priznani triggers the missing-date message. The single answer only dismisses it,
    // since no order-data question follows.
    setColumn("priznani", QString());
    setColumn("zavazky", QStringLiteral("9"));
    DialogAnswerer answers({1});
    save();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Není vyplněno datum přiznání kreditu!")});
    // The row's edit is committed although the order data is skipped.
    EXPECT_EQ(server("select zavazky from zadost_kredit"), QStringLiteral("9"));
    EXPECT_EQ(server("select kreditnavi from adresarbor"), QStringLiteral("10"));
}

TEST_F(SaveTest, DecliningTheOrderDataLeavesItUntouched) {
    // Changing zadost and then declining shows that the new amount is saved on the row but not
    // copied to adresarbor.
    setColumn("zadost", QStringLiteral("999"));
    DialogAnswerer answers({2});
    save();
    EXPECT_EQ(server("select zadost from zadost_kredit"), QStringLiteral("999"));
    EXPECT_EQ(server("select kreditnavi from adresarbor"), QStringLiteral("10"));
}

TEST_F(SaveTest, EmptyRequestedAmountIsReportedInsteadOfSent) {
    setColumn("zadost", QString());
    // The first answer accepts the question; the second dismisses the report naming the empty
    // amount.
    DialogAnswerer answers({1, 1});
    save();
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts.at(1).contains(QStringLiteral("požadovaná částka")))
        << answers.texts.at(1).toStdString();
    // Checks every statement, so neither an update nor a read of adresarbor may be sent for an
    // empty amount.
    for (const QString &s : fx->statements)
        EXPECT_FALSE(s.contains(QStringLiteral("adresarbor"))) << s.toStdString();
    EXPECT_EQ(server("select kreditnavi from adresarbor"), QStringLiteral("10"));
}

TEST_F(SaveTest, CompanyWithoutOrderDataStaysWithout) {
    // With the company's row gone, the order-data step must not create one.
    db().exec(QStringLiteral("delete from adresarbor"));
    DialogAnswerer answers({1, 1});
    save();
    EXPECT_EQ(server("select count(*) from adresarbor"), QStringLiteral("0"));
}

TEST_F(SaveTest, CloseRightAfterASaveAsksNothingAndSendsNothing) {
    {
        // Inner scope so this answerer is gone before the close below, which must show no box at
        // all.
        DialogAnswerer answers({2});
        save();
    }
    fx->statements.clear();
    DialogAnswerer none({});
    EXPECT_TRUE(form().close());
    EXPECT_TRUE(fx->statements.isEmpty());
    EXPECT_TRUE(none.texts.isEmpty());
}

// Page 2 holds suiDBEdit38. Tabbing out of it without typing still marks the query modified, which
// is enough for the close warning.
TEST_F(SaveTest, LeavingAGridFieldUnchangedThenClosingWarns) {
    form().findChild<QTabWidget *>(QStringLiteral("suiPageControl1"))->setCurrentIndex(2);
    auto *field = form().findChild<TDBEdit *>(QStringLiteral("suiDBEdit38"));
    ASSERT_NE(field, nullptr);
    form().activateWindow();
    // Focus and key clicks only reach the field once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(q().modified());
    DialogAnswerer answers({2});
    // Answer 2 on the warning keeps the window. The dataset then stays in Edit with its changes.
    EXPECT_FALSE(form().close()) << "zpět keeps the window";
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("POZOR - zjištěny neuložené změny!")});
    EXPECT_TRUE(q().modified());
    EXPECT_EQ(q().state(), DataSetState::Edit);
}

TEST_F(SaveTest, BackThenSaveCommitsTheEdits) {
    setColumn("zavazky", QStringLiteral("31"));
    {
        DialogAnswerer answers({2});
        // Going back from the close warning must leave the edit intact for the save that follows.
        EXPECT_FALSE(form().close());
    }
    DialogAnswerer answers({2});
    save();
    EXPECT_EQ(server("select zavazky from zadost_kredit"), QStringLiteral("31"));
}

TEST_F(SaveTest, ContinueAtCloseLeavesTheServerRowAsItWas) {
    setColumn("zavazky", QStringLiteral("31"));
    // Answer 1 continues closing. The only statement sent is a rollback, so the server keeps
    // zavazky 5.
    DialogAnswerer answers({1});
    EXPECT_TRUE(form().close());
    EXPECT_EQ(fx->statements, QStringList{QStringLiteral("rollback")});
    EXPECT_EQ(server("select zavazky from zadost_kredit"), QStringLiteral("5"));
}

TEST_F(SaveTest, TextTypedIntoTheFocusedFieldCountsAtClose) {
    form().findChild<QTabWidget *>(QStringLiteral("suiPageControl1"))->setCurrentIndex(3);
    auto *field = form().findChild<TDBEdit *>(QStringLiteral("suiDBEdit166")); // zavazky
    ASSERT_NE(field, nullptr);
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // Selecting all makes the typed 444 replace the field's text rather than add to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("444"));
    DialogAnswerer answers({2});
    EXPECT_FALSE(form().close());
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("POZOR - zjištěny neuložené změny!")});
    // The typed text reaches the field even though focus never left it.
    EXPECT_EQ(q().fieldByName(QStringLiteral("zavazky")).asInteger(), 444);
    // pohledavky also becomes 444, so the field's change handler ran before the close warning.
    EXPECT_EQ(q().fieldByName(QStringLiteral("pohledavky")).asInteger(), 444) << "its handler ran";
}

TEST_F(SaveTest, FailedCommitKeepsTheValuesOnScreen) {
    setColumn("zavazky", QStringLiteral("55"));
    // Kill the window's connection from outside, as a dead server would.
    ZQuery probe(form().ZConnection1);
    // Posts 55 and then reopens the edit with 56. The screen must keep the last value, 56, when
    // the commit fails.
    q().post(); // posted, as the save would, before the failure
    q().edit();
    q().fieldByName(QStringLiteral("zavazky")).setAsInteger(56);
    const QString id = [&] {
        probe.setSqlText(QStringLiteral("select connection_id()"));
        probe.open();
        return probe.field(0).asString();
    }();
    // Killed from the fixture's separate connection, so the window meets a dead session on its
    // next statement.
    db().exec(QStringLiteral("kill ") + id);
    DialogAnswerer answers({1});
    save();
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts.at(0).startsWith(
        QStringLiteral("Spojení s databázovým serverem se přerušilo")))
        << answers.texts.at(0).toStdString();
    // The message carries the server's error after a "SQL chyba" line, as well as the
    // lost-connection text.
    EXPECT_TRUE(answers.texts.at(0).contains(QStringLiteral("\nSQL chyba: ")))
        << answers.texts.at(0).toStdString();
    EXPECT_TRUE(q().active());
    EXPECT_EQ(q().fieldByName(QStringLiteral("zavazky")).asInteger(), 56);
    EXPECT_TRUE(q().modified());
    // The server keeps 5, so neither 55 nor 56 was committed.
    EXPECT_EQ(server("select zavazky from zadost_kredit"), QStringLiteral("5"));
}

TEST_F(SaveTest, WithoutARowTheSaveRefusesAndSendsNothing) {
    struct Case {
        const char *what;
        std::function<void()> prepare;
    };
    // Three ways to have no current row: no open dataset, an open dataset with no rows, and an
    // insert into an empty result.
    const Case cases[] = {
        {"closed dataset", [&] { q().close(); }},
        {"open result without a row",
         [&] {
             // rok "abc" matches no row, so the result opens empty.
             q().setSqlText(QStringLiteral("select * from zadost_kredit where rok = \"abc\""));
             q().open();
         }},
        {"a row being inserted into an empty result",
         [&] {
             q().setSqlText(QStringLiteral("select * from zadost_kredit where rok = \"abc\""));
             q().open();
             // On an empty result the edit becomes an inserted row, which the save must still
             // refuse.
             setColumn("zavazky", QStringLiteral("9"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Cleared after prepare so the statements sent when opening the query are not compared.
        fx->statements.clear();
        DialogAnswerer answers({1});
        save();
        EXPECT_EQ(answers.texts,
                  QStringList{QStringLiteral(
                      "Není otevřena žádná věta žádosti o kredit, není co uložit.")});
        EXPECT_EQ(fx->statements, QStringList());
        // The fixture's single row is neither duplicated nor removed in any case.
        EXPECT_EQ(server("select count(*) from zadost_kredit"), QStringLiteral("1"));
    }
}

TEST_F(SaveTest, WithoutAnOpenRowSaveAndPrintRefuseClearly) {
    q().close();
    fx->statements.clear();
    DialogAnswerer answers({1, 1});
    save();
    // suiButton2 is the print button; it refuses in the same way with its own text.
    QTest::mouseClick(form().suiButton2, Qt::LeftButton);
    EXPECT_EQ(answers.texts,
              (QStringList{
                  QStringLiteral("Není otevřena žádná věta žádosti o kredit, není co uložit."),
                  QStringLiteral("Není otevřena žádná věta žádosti o kredit, není co tisknout.")}));
    EXPECT_TRUE(fx->statements.isEmpty());
}
