// Two clerks on the same data: the window beside a second real session on
// the test server that commits rows, changes fields, deletes the row, holds
// locks or kills the window's connection.
#include "app/busycursor.h"
#include "app/state.h"
#include "calc/calc.h"
#include "records/query.h"
#include "records/saving.h"
#include "tests/support/consistency.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"
#include "ui/dbedit.h"
#include "ui/messagedialog.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// The row every test works on: company 123, year 2017, as SetUp inserts it. Both Clerk and
// makeConsistent open their dataset with this statement, so their field values come from the same
// row the window shows.
const QString kRowSelect =
    QStringLiteral("select * from zadost_kredit where ico = \"123\" and rok = \"2017\"");

// Another copy of the program without a window: its own session, the same
// dataset, calculations and save as the window.
class Clerk {
public:
    // Connects a session of its own rather than sharing the window's, so locks, transactions and
    // conflicts between this clerk and the window are real. The optional variable name is applied
    // before any statement runs; an empty string keeps the connection's default.
    explicit Clerk(const TestDatabase &db, const QString &binlogVariable = QString())
        : m_connection(db.connect()), q(m_connection.get()) {
        if (!binlogVariable.isEmpty())
            m_connection->BinlogFormatVariable = binlogVariable;
        // The transaction is opened before the row is read, so the read and everything this clerk
        // later saves belong to one transaction on its session.
        run(QStringLiteral("start transaction"));
        q.setSqlText(kRowSelect);
        q.open();
    }
    // Runs a statement that returns no rows through a throwaway query on the same session, leaving
    // the open dataset q and its current record untouched.
    void run(const QString &statement) {
        ZQuery tx(m_connection.get());
        tx.setSqlText(statement);
        tx.execSQL();
    }
    // Types into a field and leaves it: the recomputation of its exit runs.
    void type(const char *column, const QString &text) {
        const QString c = QString::fromLatin1(column);
        // The dataset must be in edit mode before a field is set; calling this for several fields
        // keeps editing the same record.
        q.edit();
        q.fieldByName(c).setAsString(text);
        // Picks the recomputation by column name. A name starting with "prod" or "plan" whose
        // fifth character is a digit, such as "prod02_hekt" (character '0'), is a row field and
        // recomputes that row. "prodej01" fails the digit test ('e') and falls through to the
        // sales branches, which try "_min" first. A column no branch matches, such as "pozn_duvod"
        // or "prodce_hekt", recomputes nothing.
        if ((c.startsWith(QStringLiteral("prod")) || c.startsWith(QStringLiteral("plan"))) &&
            c.size() > 5 && c.at(4).isDigit())
            calc::radek(q, calc::rowOfColumn(c));
        else if (c.startsWith(QStringLiteral("prodej")) && c.endsWith(QStringLiteral("_min")))
            calc::previousSalesTotal(q);
        else if (c.startsWith(QStringLiteral("prodej")))
            calc::salesTotal(q);
        else if (c == QLatin1String("zavazky") || c == QLatin1String("pohledavky") ||
                 c == QLatin1String("zadost"))
            calc::pkredit(q);
    }
    // An empty question is passed on when the test does not care. Tests that expect a conflict
    // pass a callback that counts its calls and returns the answer.
    void save(const saving::ConflictQuestion &ask = {}) { calc::commitApplication(q, ask); }
    ZConnection &connection() { return *m_connection; }

private:
    std::unique_ptr<ZConnection> m_connection;

public:
    // Public so tests can set and read this clerk's fields directly, bypassing type() and so any
    // recomputation.
    ZQuery q;
};

// Each test gets a fresh database holding one company, its order record and its 2017 application.
// It also gets the window, created only when the test calls start(), and a second plain session in
// other.
class ClerksTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        fx = std::make_unique<FormFixture>();
        // These are the start values the tests compare against: the order record's kreditnavi is
        // 10, and the 2017 application has zadost 150, zavazky 5 and nakup_min 6. Later checks
        // rely on them, such as zavazky still being "5" after a failed save or kreditnavi being
        // reset to 10 between passes.
        db().exec(QStringLiteral(
            "insert into adresar (ico, kodpar, nazevpodni, ulicecislo, posta, psc, kod_platce, "
            "partner, dealer, telefon, emailobj) values ('123', '77', 'Statek Kouřim', "
            "'Náměstí 1', 'Kouřim', '28161', 'P1', 'Jan Novák', '12', '321', 's@k.cz')"));
        db().exec(QStringLiteral("insert into adresarbor (ico, kreditnavi) values ('123', 10)"));
        db().exec(QStringLiteral(
            "insert into zadost_kredit (ico, rok, nazevpodni, zadost, priznani, zavazky, "
            "nakup_min, pozn_duvod) values ('123', 2017, 'Statek Kouřim', 150, '2017-04-01', 5, "
            "6, 'původní')"));
        // Connected after the inserts, as an ordinary session that tests use to commit, lock,
        // delete or kill alongside the window.
        other = db().connect();
    }
    void TearDown() override {
        // The second session goes first, then the fixture holding the window and the database
        // reached through it. Resetting an empty unique_ptr does nothing, so this also holds when
        // SetUp ended early.
        other.reset();
        fx.reset();
    }
    TestDatabase &db() { return fx->db(); }
    TForm1 &form() { return fx->form(); }
    ZQuery &q() { return *form().ZQuery1; }
    void start() {
        // An answerer with no answers: no dialog is expected while the window opens, and any that
        // appears is counted as unexpected.
        DialogAnswerer none({});
        fx->create({QStringLiteral("123"), QStringLiteral("2017")});
        fx->show();
        ASSERT_EQ(none.unexpected, 0);
        // Cleared so that assertions on fx->statements see only what the test's own actions sent,
        // not the window's opening queries.
        fx->statements.clear();
    }
    // Unlike typeInWindow, this sets the field in the window's dataset directly. No exit handler
    // runs, so derived figures are not recomputed on screen.
    void type(const char *column, const QString &text) {
        q().edit();
        q().fieldByName(QString::fromLatin1(column)).setAsString(text);
    }
    // Types into a field of the window as the clerk does, and leaves it
    // with Tab, so that its exit handler runs.
    void typeInWindow(const char *component, const QString &text) {
        auto *field = form().findChild<TDBEdit *>(QString::fromLatin1(component));
        ASSERT_NE(field, nullptr) << component;
        // The field's page is found by walking up its parents to the widget the page control
        // knows. That page is made current so the field is visible and can take focus, which the
        // assertion below checks.
        for (QWidget *w = field; w; w = w->parentWidget())
            if (const int page = form().suiPageControl1->indexOf(w); page >= 0) {
                form().suiPageControl1->setCurrentIndex(page);
                break;
            }
        // Focus only goes to a widget in the active window, hence the activation and the wait
        // before setFocus.
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
        field->setFocus();
        ASSERT_TRUE(field->hasFocus()) << component;
        // Selecting all makes the typed text replace the old value instead of being inserted into
        // it; Tab then leaves the field and runs its exit handler.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
    }
    // The stored row's figures computed from its inputs, as a window would.
    void makeConsistent() {
        // Done on the second session, so the window, if open, plays no part. The recomputed row is
        // posted, and tests then assert that inconsistent() is empty before they change anything.
        ZQuery r(other.get());
        r.setSqlText(kRowSelect);
        r.open();
        r.edit();
        calc::recomputeAll(r);
        r.post();
    }
    // Lists stored figures that disagree with their inputs, as read over the second session; an
    // entry begins like "123/2017 zajisteni2: stored 99".
    QStringList inconsistent() { return inconsistentFigures(*other); }
    QString shown(const char *column) {
        return q().fieldByName(QString::fromLatin1(column)).asString();
    }
    // The field as the window names it: page, row label, column header.
    QString title(const char *component, const char *rowLabel, const char *header) {
        // Builds the name the conflict question uses: the page title, then the caption of each
        // given label, joined by " – ". A null label is left out, so two labels give a string with
        // exactly two separators.
        QWidget *field = form().findChild<QWidget *>(QString::fromLatin1(component));
        QString page;
        // The walk does not stop at the first match; page keeps the last page found while walking
        // outward.
        for (QWidget *w = field; w; w = w->parentWidget())
            if (const int i = form().suiPageControl1->indexOf(w); i >= 0)
                page = form().suiPageControl1->tabText(i);
        QStringList parts{page.simplified()};
        for (const char *label : {rowLabel, header})
            if (label)
                parts << form()
                             .caption(form().findChild<QObject *>(QString::fromLatin1(label)))
                             .simplified();
        return parts.join(QStringLiteral(" – "));
    }
    // Clicks the window's save button, so the whole save path with its dialogs runs as it does for
    // the clerk.
    void save() { QTest::mouseClick(form().suiButton3, Qt::LeftButton); }
    // Reads through the fixture's own database connection, outside both the window's session and
    // other.
    QString server(const QString &sql) { return db().scalar(sql); }
    // Reads the stored value of one column of the 2017 row. The name is pasted into the SQL
    // unquoted, so only column names written in the test go here.
    QString column(const char *name) {
        return server(
            QStringLiteral("select %1 from zadost_kredit where ico = '123' and rok = 2017")
                .arg(QString::fromLatin1(name)));
    }
    // Makes the tab with the given year current; changing the tab is what starts the window's year
    // switch that the tests observe. A year without a tab changes nothing.
    void selectYear(const QString &year) {
        for (int i = 0; i < form().roky->count(); ++i)
            if (form().roky->tabText(i) == year)
                form().roky->setCurrentIndex(i);
    }
    // The server's id for the window's session. It is used to kill that session from the second
    // one and, compared before and after, to show that the same connection went on.
    int windowConnectionId() {
        return form()
            .ZConnection1->run(QStringLiteral("select connection_id()"))
            .rows.front()
            .front()
            .toInt();
    }

    std::unique_ptr<FormFixture> fx;
    std::unique_ptr<ZConnection> other; // the second clerk
};

} // namespace

TEST_F(ClerksTest, AYearSwitchSeesTheRowAnotherClerkCommitted) {
    start();
    // Committed at once by the second session before the window switches year, so the switch finds
    // an existing 2016 row.
    other->run(QStringLiteral("insert into zadost_kredit (ico, rok, nazevpodni, prod01_cena, "
                              "prod01_nahe) values ('123', 2016, 'Jiný úředník', 480, 3.5)"));
    DialogAnswerer answers({});
    selectYear(QStringLiteral("2016"));
    // With the row already there, the window must not ask whether to generate one, and no dialog
    // appears at all.
    EXPECT_EQ(answers.texts, QStringList()) << "no generation question";
    EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit where ico = '123' and "
                                    "rok = 2016")),
              QStringLiteral("1"));
    // The values come back as the other clerk wrote them; prod01_nahe is returned with two
    // decimals, so 3.5 reads as "3.50".
    EXPECT_EQ(server(QStringLiteral("select concat(nazevpodni, '/', prod01_cena, '/', "
                                    "prod01_nahe) from zadost_kredit where rok = 2016")),
              QStringLiteral("Jiný úředník/480/3.50"));
    // The panel shows the name from the other clerk's row and the year, so the window opened that
    // row rather than a new one.
    EXPECT_EQ(form().suiImagePanel2->text(), QStringLiteral("Jiný úředník 2016"));
}

TEST_F(ClerksTest, TwoGenerationsAtOnceOpenTheOneRowWithOrWithoutTheUniqueKey) {
    // The first pass runs with the unique key on (ico, rok), the second without it. The index
    // dropped for the second pass is not restored, which does not matter because that pass is the
    // last.
    for (const bool uniqueKey : {true, false}) {
        SCOPED_TRACE(uniqueKey);
        if (!uniqueKey)
            db().exec(QStringLiteral("alter table zadost_kredit drop index zadost_kredit_ico_rok"));
        // Clears any 2018 row the previous pass left, so each pass starts without one.
        db().exec(QStringLiteral("delete from zadost_kredit where rok = 2018"));
        start();
        // The other clerk's generation commits while this window asks.
        DialogAnswerer answers({1, 1});
        // The answers are taken in order: 1 at the generation question, then 1 at the notice that
        // another user created the row. This hook runs when a dialog shows. At the generation
        // question it commits the second session's insert, so the window's generation meets a row
        // it did not write.
        answers.onShown = [this](const QString &text) {
            if (text.startsWith(QStringLiteral("Vygenerovat")))
                other->run(
                    QStringLiteral("insert into zadost_kredit (ico, rok, nazevpodni, "
                                   "prod01_cena) values ('123', 2018, 'Druhý úředník', 999)"));
        };
        selectYear(QStringLiteral("2018"));
        ASSERT_EQ(answers.texts.size(), 2);
        EXPECT_EQ(answers.texts.at(0), QStringLiteral("Vygenerovat větu žádosti pro rok 2018?"));
        EXPECT_EQ(answers.texts.at(1),
                  QStringLiteral("Žádost firmy 123 pro rok 2018 mezitím vytvořil jiný uživatel. "
                                 "Otevře se uložená žádost."));
        EXPECT_EQ(answers.icons.at(1), TMessageDialog::Icon::Information)
            << "a normal outcome, not a failure";
        EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit where rok = 2018")),
                  QStringLiteral("1"));
        // The second clerk's price 999 survives, so the window did not overwrite the row it found.
        EXPECT_EQ(server(QStringLiteral("select prod01_cena from zadost_kredit where rok = 2018")),
                  QStringLiteral("999"))
            << "the generation's later statements left the other row alone";
        EXPECT_EQ(state().CurrentYear, QStringLiteral("2018"));
        EXPECT_EQ(q().fieldByName(QStringLiteral("nazevpodni")).asString(),
                  QStringLiteral("Druhý úředník"));
        // Closes the window so the next pass's start() can create it afresh.
        fx->destroy();
    }
}

TEST_F(ClerksTest, ACompanyListedTwiceInTheAddressBookIsToldSoAndNothingIsInserted) {
    // With the primary key gone, a second address book entry for 123 can be inserted, giving the
    // duplicate that the generation has to refuse.
    db().exec(QStringLiteral("alter table adresar drop primary key"));
    db().exec(QStringLiteral("insert into adresar (ico, nazevpodni) values ('123', 'Podruhé')"));
    for (const bool uniqueKey : {true, false}) {
        SCOPED_TRACE(uniqueKey);
        if (!uniqueKey)
            db().exec(QStringLiteral("alter table zadost_kredit drop index zadost_kredit_ico_rok"));
        start();
        // 1 at the generation question, then 1 at the duplicate notice.
        DialogAnswerer answers({1, 1});
        selectYear(QStringLiteral("2018"));
        EXPECT_EQ(answers.texts,
                  (QStringList{QStringLiteral("Vygenerovat větu žádosti pro rok 2018?"),
                               QStringLiteral("Firma s IČO „123“ je v adresáři firem zapsána "
                                              "dvakrát, větu žádosti pro rok 2018 nelze "
                                              "vygenerovat. Správce musí jeden z obou záznamů "
                                              "v adresáři odstranit.")}));
        EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit where rok = 2018")),
                  QStringLiteral("0"));
        // After the refusal the window returns to 2017, both in the application state and in the
        // selected tab.
        EXPECT_EQ(state().CurrentYear, QStringLiteral("2017")) << "back to the open year";
        EXPECT_EQ(form().roky->tabText(form().roky->currentIndex()), QStringLiteral("2017"));
        fx->destroy();
    }
}

TEST_F(ClerksTest, TheSameFieldSavedByAnotherClerkIsAskedAboutBothWays) {
    struct Case {
        int answer;
        const char *zavazky;     // on the server afterwards
        const char *windowShows; // in the window afterwards
    };
    // Answer 1 keeps the window's 9 and answer 2 takes the other clerk's 7. Either way, the window
    // shows afterwards what is stored.
    for (const Case c : {Case{1, "9", "9"}, Case{2, "7", "7"}}) {
        SCOPED_TRACE(c.answer);
        // Resets the row for each pass, since the previous pass stored 9 or 7.
        db().exec(QStringLiteral("update zadost_kredit set zavazky = 5, nakup_min = 6"));
        start();
        other->run(QStringLiteral("update zadost_kredit set zavazky = 7 where rok = 2017"));
        type("zavazky", QStringLiteral("9"));
        // nakup_min differs from the stored 6 only in this window. It must not appear in the
        // question, as checked below, and it is saved with either answer.
        type("nakup_min", QStringLiteral("3")); // only this window changed it
        // The second answer, 2, declines the order data question that follows the save.
        DialogAnswerer answers({c.answer, 2});
        save();
        ASSERT_EQ(answers.texts.size(), 2);
        // The field is named as the window shows it.
        EXPECT_TRUE(
            answers.texts.at(0).contains(title("suiDBEdit166", "Label54", "Label64") +
                                         QStringLiteral(": jiný uživatel „7“, toto okno „9“")))
            << answers.texts.at(0).toStdString();
        EXPECT_FALSE(answers.texts.at(0).contains(QStringLiteral("nakup_min")));
        EXPECT_EQ(answers.texts.at(1), QStringLiteral("Uložit částku kreditu do objednávek?"))
            << "the save went on";
        EXPECT_EQ(column("zavazky"), QString::fromLatin1(c.zavazky));
        EXPECT_EQ(column("nakup_min"), QStringLiteral("3"));
        EXPECT_EQ(q().fieldByName(QStringLiteral("zavazky")).asString(),
                  QString::fromLatin1(c.windowShows));
        // After the save the window holds the re-read row with no pending edits.
        EXPECT_FALSE(q().modified());
        fx->destroy();
    }
}

TEST_F(ClerksTest, DifferentFieldsOfTwoClerksBothStayWithoutAQuestion) {
    start();
    // Committed by the second session while the window holds its read. Only pozn_duvod changes
    // there and only zavazky changes here.
    other->run(QStringLiteral("update zadost_kredit set pozn_duvod = 'od kolegy' where rok = "
                              "2017"));
    type("zavazky", QStringLiteral("9"));
    DialogAnswerer answers({2});
    save();
    // The only dialog is the order data question; changes to separate fields need no conflict
    // question.
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Uložit částku kreditu do objednávek?")});
    EXPECT_EQ(column("zavazky"), QStringLiteral("9"));
    EXPECT_EQ(column("pozn_duvod"), QStringLiteral("od kolegy"));
    // The window shows the other clerk's note after the save, so it re-read the merged row.
    EXPECT_EQ(q().fieldByName(QStringLiteral("pozn_duvod")).asString(),
              QStringLiteral("od kolegy"));
}

TEST_F(ClerksTest, ARowDeletedMeanwhileIsReportedAndNothingIsWritten) {
    start();
    // Removes the only application row there is, the one the window has open.
    other->run(QStringLiteral("delete from zadost_kredit where rok = 2017"));
    type("zavazky", QStringLiteral("9"));
    DialogAnswerer answers({});
    save();
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts.at(0).startsWith(QStringLiteral("Věta žádosti byla mezitím")))
        << answers.texts.at(0).toStdString();
    // No commit was sent, so nothing of the save reached the server. The row stays gone (count 0)
    // and the typed 9 remains pending in the window.
    EXPECT_FALSE(fx->statements.contains(QStringLiteral("commit")));
    EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit")), QStringLiteral("0"));
    EXPECT_TRUE(q().modified());
    EXPECT_EQ(q().fieldByName(QStringLiteral("zavazky")).asString(), QStringLiteral("9"));
}

TEST_F(ClerksTest, ALockHeldPastTheLockWaitTimeoutKeepsTheConnectionAndTheValues) {
    // The window's session takes the server's lock wait timeout at connect.
    db().exec(QStringLiteral("set global innodb_lock_wait_timeout = 2"));
    start();
    // Restored once the window is connected, so sessions connected from now on get the ordinary
    // value again; the window keeps the 2 seconds it took at connect.
    db().exec(QStringLiteral("set global innodb_lock_wait_timeout = 50"));
    const int id = windowConnectionId();
    // The window's wait cursor is up while the save waits for the lock.
    QList<bool> busy;
    Qt::CursorShape waiting = Qt::ArrowCursor;
    // Records each change of the busy state, and the cursor shape while busy. showBusyCursor is
    // still called, so the application's own cursor handling stays in the chain.
    form().ZConnection1->setBusyHandler([&](bool on) {
        busy << on;
        showBusyCursor(on);
        if (on && QGuiApplication::overrideCursor())
            waiting = QGuiApplication::overrideCursor()->shape();
    });
    struct Case {
        const char *what;
        const char *lock; // taken by the other session
        QList<int> answers;
    };
    // The first case locks the application row itself, and the save fails before any question. The
    // second locks the order record, which is reached only after the order data question is
    // answered 1.
    const Case cases[] = {
        {"the application row", "select * from zadost_kredit where rok = 2017 for update", {}},
        {"the order data", "select * from adresarbor where ico = '123' for update", {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The lock is held inside an open transaction on the second session until the commit
        // below, longer than the window's 2-second wait.
        other->run(QStringLiteral("start transaction"));
        other->run(QString::fromLatin1(c.lock));
        // zadost is the amount that also goes to the order record, so the save writes both the
        // application row and adresarbor.
        type("zadost", QStringLiteral("200"));
        {
            DialogAnswerer answers(c.answers);
            save();
            ASSERT_FALSE(answers.texts.isEmpty());
            EXPECT_TRUE(answers.texts.last().startsWith(
                QStringLiteral("Záznam právě drží jiný uživatel nebo program")))
                << answers.texts.last().toStdString();
            // Only the start of the message and this phrase about repeating the save are checked.
            EXPECT_TRUE(answers.texts.last().contains(QStringLiteral("uložení můžete zopakovat")));
        }
        // Releases the lock. The checks below show that the timed-out save kept the window's
        // session, turned busy on and off exactly once with the wait cursor, and left no override
        // cursor behind.
        other->run(QStringLiteral("commit"));
        EXPECT_EQ(windowConnectionId(), id) << "the connection survived";
        EXPECT_EQ(busy, (QList<bool>{true, false}));
        EXPECT_EQ(waiting, Qt::WaitCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Emptied so the next pass again expects exactly one on/off pair.
        busy.clear();

        // Both answers are 1; whatever is asked on the way, the last dialog must report that the
        // amount was stored.
        DialogAnswerer again({1, 1});
        fx->statements.clear();
        save();
        ASSERT_FALSE(again.texts.isEmpty()) << fx->statements.join(u'\n').toStdString();
        EXPECT_EQ(again.texts.last(), QStringLiteral("Částka kreditu do objednávek uložena!"));
        EXPECT_EQ(column("zadost"), QStringLiteral("200"));
        EXPECT_EQ(server(QStringLiteral("select kreditnavi from adresarbor")),
                  QStringLiteral("200"));
        // Puts the order record back to its start value of 10, so the next pass checks a fresh
        // write of 200.
        db().exec(QStringLiteral("update adresarbor set kreditnavi = 10"));
    }
}

TEST_F(ClerksTest, AKilledConnectionIsRestoredAndTheNextSaveWritesTheEdits) {
    start();
    type("zavazky", QStringLiteral("42"));
    // The window's session is killed on the server while the window has a pending edit, so the
    // save meets a dead connection.
    other->run(QStringLiteral("kill connection %1").arg(windowConnectionId()));
    {
        DialogAnswerer answers({});
        save();
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(
            answers.texts.at(0).contains(QStringLiteral("Spojení se serverem bylo obnoveno")))
            << answers.texts.at(0).toStdString();
    }
    // The failed save changed nothing on the server, where zavazky is still 5, and the typed 42
    // stays pending in the window.
    EXPECT_TRUE(q().modified());
    EXPECT_EQ(q().fieldByName(QStringLiteral("zavazky")).asString(), QStringLiteral("42"));
    EXPECT_EQ(column("zavazky"), QStringLiteral("5"));

    fx->statements.clear();
    // 2 declines the order data question; the statements sent are checked below.
    DialogAnswerer again({2});
    save();
    EXPECT_EQ(again.texts, QStringList{QStringLiteral("Uložit částku kreditu do objednávek?")});
    // The transaction went with the connection: the row lock needs a new one.
    // The history's entry and the last change go in before the commit.
    ASSERT_EQ(fx->statements.size(), 8) << fx->statements.join(u'\n').toStdString();
    EXPECT_EQ(fx->statements.at(0), QStringLiteral("start transaction"));
    EXPECT_TRUE(fx->statements.at(1).endsWith(QStringLiteral(" for update")));
    EXPECT_TRUE(fx->statements.at(2).startsWith(QStringLiteral("update `zadost_kredit` set")));
    EXPECT_TRUE(
        fx->statements.at(3).startsWith(QStringLiteral("insert into zadost_kredit_historie ")));
    EXPECT_TRUE(fx->statements.at(4).startsWith(
        QStringLiteral("insert into zadost_kredit_posledni_zmena ")));
    EXPECT_EQ(fx->statements.mid(5, 2),
              (QStringList{QStringLiteral("commit"), QStringLiteral("start transaction")}));
    EXPECT_EQ(column("zavazky"), QStringLiteral("42"));
    EXPECT_FALSE(q().modified());
}

TEST_F(ClerksTest, OrderDataWithoutItsRecordIsReported) {
    // Without an order record for 123, the order write has nothing to update.
    db().exec(QStringLiteral("delete from adresarbor"));
    start();
    // 1 accepts the order data question. The second dialog must report the missing record, and the
    // count staying 0 shows that nothing was inserted instead.
    DialogAnswerer answers({1});
    save();
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_EQ(answers.texts.at(1),
              QStringLiteral("Firma 123 nemá záznam v objednávkách (adresarbor), částka kreditu "
                             "do objednávek nebyla uložena."));
    EXPECT_EQ(server(QStringLiteral("select count(*) from adresarbor")), QStringLiteral("0"));
}

TEST_F(ClerksTest, AWaitKeepsTheWindowPaintingAndZrusitEndsItWhileTheLockIsHeld) {
    struct Case {
        const char *how;
        bool escape; // Esc instead of the button
    };
    // One pass ends the wait with the box's button, the other with Esc.
    for (const Case c : {Case{"Zrušit", false}, Case{"Esc", true}}) {
        SCOPED_TRACE(c.how);
        start();
        const int id = windowConnectionId();
        // The second session's own id, used later to check that its transaction is still open
        // after the window's wait was cancelled.
        const QByteArray holder =
            other->run(QStringLiteral("select connection_id()")).rows.front().front();
        other->run(QStringLiteral("start transaction"));
        // Locks the 2017 row, so the window's save waits on its locking read.
        other->run(QStringLiteral("select * from zadost_kredit where rok = 2017 for update"));
        type("zavazky", QStringLiteral("9"));

        // The user-interface thread goes on: a timer ticks, the window
        // paints, and the box comes after about a second.
        int ticks = 0, paints = 0, ticksAtBox = -1;
        qint64 boxAfterMs = -1;
        QString boxText, boxButton;
        QElapsedTimer clock;
        QTimer tick;
        // Runs every 20 ms. It counts the tick and asks the window to repaint, then looks for the
        // visible box by its object name. The first tick that finds the box records the elapsed
        // time and tick count, checks the box, tries the window's save button and ends the wait.
        // Once boxAfterMs is set, later ticks return early.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            form().update();
            QWidget *box = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("cekam") && w->isVisible())
                    box = w;
            if (!box || boxAfterMs >= 0)
                return;
            boxAfterMs = clock.elapsed();
            ticksAtBox = ticks;
            auto *dialog = static_cast<TMessageDialog *>(box);
            boxText = dialog->shownText();
            boxButton = dialog->button(1)->text();
            // The box offers its first button only.
            EXPECT_FALSE(dialog->button(2)->isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), box);
            // While the box shows, the server's process list still has the window's session
            // running its locking read.
            EXPECT_TRUE(server(QStringLiteral("select info from information_schema.processlist "
                                              "where id = %1")
                                   .arg(id))
                            .endsWith(QStringLiteral(" for update")))
                << "the save still waits for the row lock";
            // Clicking into the window meanwhile does nothing.
            QTest::mouseClick(form().suiButton3, Qt::LeftButton);
            if (c.escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->button(1), Qt::LeftButton);
        });
        // Counts paint events reaching the window. Returning false lets each event go on to the
        // window unchanged.
        struct PaintCounter : QObject {
            int *count;
            explicit PaintCounter(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *e) override {
                if (e->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&paints);
        form().installEventFilter(&counter);
        // At 20 ms per tick, the 700 ms the box waits for allow about 35 ticks, and the test asks
        // for only 10.
        tick.start(20);
        clock.start();
        {
            DialogAnswerer answers({});
            save();
            // Stopped right after the save, so neither the timer nor the counter acts during the
            // later save of this pass.
            tick.stop();
            form().removeEventFilter(&counter);
            ASSERT_EQ(answers.texts.size(), 1) << "only the error box";
            EXPECT_TRUE(answers.texts.at(0).startsWith(
                QStringLiteral("Čekání na databázový server bylo zrušeno a příkaz byl na serveru "
                               "ukončen.")))
                << answers.texts.at(0).toStdString();
        }
        EXPECT_EQ(boxText, QStringLiteral("Čekám na databázový server…"));
        EXPECT_EQ(boxButton, QStringLiteral("Zrušit"));
        EXPECT_GE(boxAfterMs, 700) << "no box for a short wait";
        EXPECT_GE(ticksAtBox, 10) << "the timer ran during the wait";
        EXPECT_GE(paints, 5) << "the window painted during the wait";
        // The lock is still held, the statement is over, the values stay.
        EXPECT_EQ(server(QStringLiteral("select count(*) from information_schema.innodb_trx "
                                        "where trx_mysql_thread_id = %1")
                             .arg(QString::fromLatin1(holder))),
                  QStringLiteral("1"));
        EXPECT_EQ(windowConnectionId(), id) << "the same connection goes on";
        EXPECT_TRUE(q().modified());
        EXPECT_EQ(q().fieldByName(QStringLiteral("zavazky")).asString(), QStringLiteral("9"));
        // Nothing was stored: the row keeps its 5 and the typed 9 is still pending.
        EXPECT_EQ(column("zavazky"), QStringLiteral("5"));

        // With the lock released the same edit saves; 2 declines the order data question.
        other->run(QStringLiteral("commit"));
        DialogAnswerer again({2});
        save();
        EXPECT_EQ(again.texts, QStringList{QStringLiteral("Uložit částku kreditu do objednávek?")});
        EXPECT_EQ(column("zavazky"), QStringLiteral("9"));
        EXPECT_FALSE(q().modified());
        // Back to the start value for the next pass.
        db().exec(QStringLiteral("update zadost_kredit set zavazky = 5"));
        fx->destroy();
    }
}

TEST_F(ClerksTest, AGenerationEndedWhileItWaitsLeavesNoRow) {
    // Another clerk holds the company's older row, which the generation's
    // dealer update must change.
    db().exec(QStringLiteral("insert into dealertopc (dealer, jmeno) values ('12', 'Sever')"));
    // Gives the 2017 row dealer 12, matching the dealertopc entry, so generating 2018 has to
    // update the locked older row.
    db().exec(QStringLiteral("update zadost_kredit set dealer = '12'"));
    start();
    other->run(QStringLiteral("start transaction"));
    other->run(QStringLiteral("select * from zadost_kredit where rok = 2017 for update"));
    QTimer cancel;
    // Presses the first button of the box whenever it is visible, so the generation's wait is
    // cancelled as soon as the box appears.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("cekam") && w->isVisible())
                static_cast<TMessageDialog *>(w)->press(1);
    });
    cancel.start(20);
    // 1 at the generation question. The second dialog must report that the generation failed and
    // that nothing of it was kept.
    DialogAnswerer answers({1});
    selectYear(QStringLiteral("2018"));
    cancel.stop();
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts.at(1).startsWith(
        QStringLiteral("Větu žádosti pro rok 2018 se nepodařilo vygenerovat, nic z ní nezůstalo "
                       "uloženo.")))
        << answers.texts.at(1).toStdString();
    EXPECT_TRUE(answers.texts.at(1).contains(QStringLiteral("Čekání na databázový server bylo "
                                                            "zrušeno")));
    other->run(QStringLiteral("commit"));
    // After the lock is released there is still no 2018 row, and the named server lock for company
    // 123 and year 2018 is free again, so a later generation is not blocked by it.
    EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit where rok = 2018")),
              QStringLiteral("0"));
    EXPECT_EQ(server(QStringLiteral("select is_free_lock(concat('varnok05/', database(), "
                                    "'/123/2018'))")),
              QStringLiteral("1"));
}

TEST_F(ClerksTest, TheSessionWaitsForATableAtMostAMinute) {
    start();
    // lock_wait_timeout is the server's limit for waiting on table (metadata) locks; the window's
    // session must have it at 60 seconds.
    EXPECT_EQ(form()
                  .ZConnection1->run(QStringLiteral("select @@session.lock_wait_timeout"))
                  .rows.front()
                  .front(),
              QByteArray("60"));
}

// Two clerks change different inputs of the same row: the later save lays
// its own input over the fresh row and recomputes every figure from the
// merged inputs, without a question.
TEST_F(ClerksTest, DifferentInputsOfTwoClerksMergeIntoConsistentFigures) {
    // Row 1 has 10 hectares at 2.5 and price 100. Row 2 has 3 hectares at 2.5 and price 200. Row 3
    // has 2621 hectares at 1.1.
    db().exec(QStringLiteral("update zadost_kredit set prod01_hekt = 10, prod01_nahe = 2.5, "
                             "prod01_cena = 100, prod02_hekt = 3, prod02_nahe = 2.5, "
                             "prod02_cena = 200, prod03_hekt = 2621, prod03_nahe = 1.1, "
                             "plan02_pv = 4, prodej01 = 300"));
    // Stored figures are recomputed first, so any later inconsistency can only come from the
    // merge.
    makeConsistent();
    ASSERT_EQ(inconsistent(), QStringList());
    start();
    typeInWindow("suiDBEdit38", QStringLiteral("20")); // A: prod01_hekt 10 -> 20
    // The window's exit handler gives the hectare total after A's change: 20 + 3 + 2621 = 2644.
    EXPECT_EQ(shown("prodce_hekt"), QStringLiteral("2644"));

    Clerk b(db());
    b.type("prod02_hekt", QStringLiteral("7")); // B: prod02_hekt 3 -> 7
    // B saves first; its row 2 total is 7 × 2.5 = 17.5, stored as 17.
    b.save();
    ASSERT_EQ(column("prod02_celk"), QStringLiteral("17"));

    fx->statements.clear();
    DialogAnswerer answers({2});
    // A saves over B's committed row; 2 declines the order data question.
    save();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Uložit částku kreditu do objednávek?")})
        << "nothing to ask: the clerks changed different inputs";
    ASSERT_FALSE(fx->statements.isEmpty());
    // The save's first statement re-reads the row by id under a lock, and that is where B's change
    // is found.
    EXPECT_TRUE(fx->statements.at(0).startsWith(
        QStringLiteral("select * from `zadost_kredit` where `id` = ")));
    EXPECT_TRUE(fx->statements.at(0).endsWith(QStringLiteral(" for update")));
    EXPECT_EQ(column("prod01_hekt"), QStringLiteral("20"));
    EXPECT_EQ(column("prod02_hekt"), QStringLiteral("7"));
    // The merged figures are: row 1 total 20 × 2.5 = 50, row 2 total 17, and hectares 20 + 7 +
    // 2621 = 2648. The sum is 50 × 100 + 17 × 200; row 3's total of 2883 (2621 × 1.1, truncated)
    // counts with price 0.
    EXPECT_EQ(column("prod01_celk"), QStringLiteral("50"));
    EXPECT_EQ(column("prod02_celk"), QStringLiteral("17"));
    EXPECT_EQ(column("prodce_hekt"), QStringLiteral("2648"));
    EXPECT_EQ(column("prodce_suma"), QString::number(50 * 100 + 17 * 200 + 2883 * 0));
    EXPECT_EQ(inconsistent(), QStringList()) << "every stored figure agrees with its inputs";
    // The window shows the saved row.
    EXPECT_EQ(shown("prod02_hekt"), QStringLiteral("7"));
    EXPECT_EQ(shown("prodce_hekt"), QStringLiteral("2648"));
    EXPECT_FALSE(q().modified());
}

// Both clerks change the same input: only that input is asked about, named
// as the window shows it, and either answer ends with consistent figures.
TEST_F(ClerksTest, TheSameInputChangedByBothIsAskedAndBothAnswersRecompute) {
    struct Case {
        int answer;
        const char *hekt; // stored and shown afterwards
        const char *celk;
    };
    // Answer 1 keeps the window's 20, giving 20 × 2.5 = 50; answer 2 takes B's 30, giving 30 × 2.5
    // = 75. B's row 2 change to 7, with its total 17, is kept in both cases.
    for (const Case c : {Case{1, "20", "50"}, Case{2, "30", "75"}}) {
        SCOPED_TRACE(c.answer);
        db().exec(QStringLiteral("update zadost_kredit set prod01_hekt = 10, prod01_nahe = 2.5, "
                                 "prod01_cena = 100, prod02_hekt = 3, prod02_nahe = 2.5, "
                                 "zavazky = 1000"));
        makeConsistent();
        start();
        // Typed in the window and left with Tab, so its exit handler recomputes the row.
        typeInWindow("suiDBEdit38", QStringLiteral("20"));
        Clerk b(db());
        b.type("prod01_hekt", QStringLiteral("30"));
        b.type("prod02_hekt", QStringLiteral("7"));
        b.save();

        DialogAnswerer answers({c.answer, 2});
        save();
        ASSERT_EQ(answers.texts.size(), 2);
        // The question must name the field by page, row label and column header, and not by its
        // column name.
        const QString name = title("suiDBEdit38", "Label30", "Label53");
        EXPECT_FALSE(name.contains(QStringLiteral("prod01"))) << name.toStdString();
        EXPECT_EQ(name.count(QStringLiteral(" – ")), 2) << name.toStdString();
        EXPECT_EQ(answers.texts.at(0),
                  QStringLiteral("Jiný uživatel mezitím uložil tato pole, která jste také "
                                 "změnili:\n\n%1: jiný uživatel „30“, toto okno „20“\n\n"
                                 "„přepsat“ uloží v těchto polích hodnoty z tohoto okna, "
                                 "„převzít“ hodnoty jiného uživatele; ostatní vaše změny se v "
                                 "obou případech uloží a vypočtené údaje se přepočítají.\n"
                                 "„zpět“ neuloží nic: vaše hodnoty zůstanou v okně neuložené.")
                      .arg(name));
        // 2 declines the order data question that follows the conflict question.
        EXPECT_EQ(answers.texts.at(1), QStringLiteral("Uložit částku kreditu do objednávek?"));
        EXPECT_EQ(column("prod01_hekt"), QString::fromLatin1(c.hekt));
        EXPECT_EQ(column("prod01_celk"), QString::fromLatin1(c.celk));
        EXPECT_EQ(column("prod02_celk"), QStringLiteral("17"));
        EXPECT_EQ(inconsistent(), QStringList());
        EXPECT_EQ(shown("prod01_hekt"), QString::fromLatin1(c.hekt));
        EXPECT_EQ(shown("prod01_celk"), QString::fromLatin1(c.celk));
        EXPECT_FALSE(q().modified());
        fx->destroy();
    }
}

// A derived figure typed by hand is this clerk's input: it stays, and the
// other clerk's inputs and the figures computed from them stay too. When
// the other clerk's save changed that figure as well, both changed it and
// the clerk is asked.
TEST_F(ClerksTest, ADerivedFigureTypedByHandCountsAsAnInput) {
    struct Case {
        const char *column; // the other clerk's input
        const char *value;
        QList<int> answers;
        const char *zajisteni; // stored afterwards
        const char *pohledavky;
    };
    const Case cases[] = {
        // zajisteni 100 %, zajisteni2 stays 30 % on the other side
        {"plan01_pv", "100", {2}, "100", "200"},
        // zajisteni2 becomes 15 % there too: asked, "přepsat" keeps 99
        {"zavazky", "300", {1, 2}, "25", "400"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        db().exec(QStringLiteral("update zadost_kredit set zavazky = 100, prodej01 = 100, "
                                 "plan01_pv = 50, prod01_cena = 2, prod01_hekt = 10, "
                                 "prod01_nahe = 3"));
        makeConsistent();
        start();
        typeInWindow("suiDBEdit173", QStringLiteral("99")); // zajisteni2, no exit handler
        // zajisteni2 has no exit handler, so the window keeps the typed 99 as it is.
        EXPECT_EQ(shown("zajisteni2"), QStringLiteral("99"));
        Clerk b(db());
        b.type(c.column, QString::fromLatin1(c.value));
        b.save();

        DialogAnswerer answers(c.answers);
        save();
        // The first case expects only the order data question. The second expects the conflict
        // question first, answered 1.
        ASSERT_EQ(answers.texts.size(), c.answers.size());
        if (c.answers.size() == 2) {
            EXPECT_TRUE(answers.texts.at(0).contains(QStringLiteral("jiný uživatel „15“, toto "
                                                                    "okno „99“")))
                << answers.texts.at(0).toStdString();
        }
        EXPECT_EQ(answers.texts.last(), QStringLiteral("Uložit částku kreditu do objednávek?"));
        EXPECT_EQ(column(c.column), QString::fromLatin1(c.value));
        EXPECT_EQ(column("pohledavky"), QString::fromLatin1(c.pohledavky));
        EXPECT_EQ(column("zajisteni"), QString::fromLatin1(c.zajisteni));
        EXPECT_EQ(column("zajisteni2"), QStringLiteral("99"));
        // Exactly one disagreement is expected, the hand-typed zajisteni2, which stays stored as
        // 99 while every other figure matches its inputs.
        const QStringList differ = inconsistent();
        ASSERT_EQ(differ.size(), 1) << differ.join(u'\n').toStdString();
        EXPECT_TRUE(differ.front().startsWith(QStringLiteral("123/2017 zajisteni2: stored 99")))
            << differ.front().toStdString();
        fx->destroy();
    }
}

// Only one clerk's recomputation changes a percentage (in the other's it
// truncates to the same value), so no stored field shows a conflict; the
// merged inputs still give the right figure.
TEST_F(ClerksTest, APercentageThatTruncatesAlikeIsStillRecomputedFromTheMergedInputs) {
    db().exec(QStringLiteral("update zadost_kredit set zavazky = 100, plan01_pv = 50, "
                             "prod01_cena = 1"));
    makeConsistent();
    // With zavazky 100 and plan01_pv 50, the stored percentage is 50.
    ASSERT_EQ(column("zajisteni"), QStringLiteral("50"));
    start();
    typeInWindow("suiDBEdit119", QStringLiteral("99")); // A: plan01_pv 50 -> 99
    // For A alone, 99 against the unchanged 100 gives 99.
    EXPECT_EQ(shown("zajisteni"), QStringLiteral("99"));
    Clerk b(db());
    b.type("zavazky", QStringLiteral("99")); // B: 50 / 99 still gives 50 %
    // B's own recomputation leaves zajisteni at 50, so B's save changes nothing in that field and
    // the window finds no conflict there.
    ASSERT_EQ(b.q.fieldByName(QStringLiteral("zajisteni")).asString(), QStringLiteral("50"));
    b.save();

    DialogAnswerer answers({2});
    save();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Uložit částku kreditu do objednávek?")});
    EXPECT_EQ(column("nakup"), QStringLiteral("99"));
    EXPECT_EQ(column("pohledavky"), QStringLiteral("99"));
    // The merged inputs, 99 against 99, give 100, though neither clerk's own figure was 100.
    EXPECT_EQ(column("zajisteni"), QStringLiteral("100"));
    EXPECT_EQ(inconsistent(), QStringList());
}

// The order data gets the amount of the saved row as it stands when the
// clerk confirms, even when another clerk saved another amount meanwhile.
TEST_F(ClerksTest, TheOrderDataGetsTheAmountSavedLastEvenDuringTheQuestion) {
    start();
    typeInWindow("suiDBEdit171", QStringLiteral("200")); // zadost
    DialogAnswerer answers({1, 1});
    // Runs at every dialog, but acts only at the order data question. There B changes the amount
    // to 300 and commits, between the window's application save and its order write.
    answers.onShown = [this](const QString &text) {
        if (text != QStringLiteral("Uložit částku kreditu do objednávek?"))
            return;
        Clerk b(db());
        b.type("zadost", QStringLiteral("300"));
        b.save();
    };
    fx->statements.clear();
    save();
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_EQ(answers.texts.at(1), QStringLiteral("Částka kreditu do objednávek uložena!"));
    EXPECT_EQ(column("zadost"), QStringLiteral("300"));
    EXPECT_EQ(server(QStringLiteral("select kreditnavi from adresarbor")), QStringLiteral("300"))
        << "never older than the saved application";
    // The exact update statement sent. It must come after at least three other statements, which
    // are checked by their position before it.
    const qsizetype update = fx->statements.indexOf(
        QStringLiteral("update adresarbor set kreditnavi = 300 where ico = \"123\""));
    ASSERT_GT(update, 2) << fx->statements.join(u'\n').toStdString();
    // The amount read under a lock, the history's entry and the last
    // change, the update.
    EXPECT_TRUE(
        fx->statements.at(update - 3)
            .startsWith(QStringLiteral("select `zadost` from `zadost_kredit` where `id` = ")));
    EXPECT_TRUE(fx->statements.at(update - 3).endsWith(QStringLiteral(" for update")));
    EXPECT_TRUE(fx->statements.at(update - 2)
                    .startsWith(QStringLiteral("insert into zadost_kredit_historie ")));
    EXPECT_TRUE(fx->statements.at(update - 1)
                    .startsWith(QStringLiteral("insert into zadost_kredit_posledni_zmena ")));
    EXPECT_EQ(fx->statements.at(update + 1), QStringLiteral("commit"));
}

// A text corrected by another clerk ("NOVAK" -> "Novák") differs from what
// this window read, though the column's collation takes both for one.
TEST_F(ClerksTest, ATextCorrectedByAnotherClerkIsComparedByItsBytes) {
    // The row starts with the upper-case, unaccented spelling. The second session then stores a
    // mixed-case, accented spelling that the collation takes as equal.
    db().exec(QStringLiteral("update zadost_kredit set partner = 'NOVAK'"));
    start();
    other->run(QStringLiteral("update zadost_kredit set partner = 'Novák' where rok = 2017"));
    typeInWindow("suiDBEdit8", QStringLiteral("NOVAK Jan")); // partner
    // 2 takes the other clerk's value, and 2 declines the order data question.
    DialogAnswerer answers({2, 2});
    save();
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts.at(0).contains(QStringLiteral("jiný uživatel „Novák“, toto okno "
                                                            "„NOVAK Jan“")))
        << answers.texts.at(0).toStdString();
    EXPECT_EQ(column("partner"), QStringLiteral("Novák"));
}

// The connection is lost right after a commit, before the row is read
// back: what was written is still what the window last read, so another
// clerk's later change of it is not overwritten unasked.
TEST_F(ClerksTest, AfterACommitTheWrittenValuesAreTheRowAsReadEvenWithoutTheReselect) {
    start();
    const int id = windowConnectionId();
    bool committed = false, killed = false;
    // Watches every statement the window sends. At the first "start transaction" after a commit,
    // which comes straight after the save committed and before the row is read back, it kills the
    // window's session, and it does so only once.
    const int listener = form().ZConnection1->addListener([&](const QString &sql) {
        if (sql == QLatin1String("commit"))
            committed = true;
        else if (committed && !killed && sql == QLatin1String("start transaction")) {
            killed = true;
            other->run(QStringLiteral("kill connection %1").arg(id));
        }
    });
    typeInWindow("suiDBEdit166", QStringLiteral("42")); // zavazky
    {
        DialogAnswerer answers({});
        save();
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(answers.texts.at(0).contains(QStringLiteral("Spojení se serverem bylo "
                                                                "obnoveno")))
            << answers.texts.at(0).toStdString();
    }
    // Removed here because it captures local flags; killed already keeps it from firing twice.
    form().ZConnection1->removeListener(listener);
    ASSERT_TRUE(killed);
    // The commit went through before the kill, so 42 is stored.
    EXPECT_EQ(column("zavazky"), QStringLiteral("42"));

    // The second session changes 42 to 50. The window's baseline is the 42 it wrote, so its 60
    // conflicts and must be asked about.
    other->run(QStringLiteral("update zadost_kredit set zavazky = 50 where rok = 2017"));
    typeInWindow("suiDBEdit166", QStringLiteral("60"));
    // 2 takes the other clerk's 50, and 2 declines the order data question.
    DialogAnswerer answers({2, 2});
    save();
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts.at(0).contains(QStringLiteral("jiný uživatel „50“, toto okno "
                                                            "„60“")))
        << answers.texts.at(0).toStdString();
    EXPECT_EQ(column("zavazky"), QStringLiteral("50"));
    EXPECT_EQ(inconsistent(), QStringList());
}

// While a conflict question is on screen the clerk's session holds no row
// lock, under READ COMMITTED and under the REPEATABLE READ that a server
// logging statements (or one too old to say) keeps.
TEST_F(ClerksTest, NoRowLockIsHeldWhileTheQuestionIsOnScreen) {
    struct Case {
        const char *what;
        QString binlogVariable;
        bool readsCommitted;
    };
    const Case cases[] = {
        {"read committed", QString(), true},
        {"repeatable read", QStringLiteral("@@session.binlog_format_of_mysql_50"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(QStringLiteral("update zadost_kredit set zavazky = 5, pozn_duvod = 'původní'"));
        // The second case gives the connection a different binlog-format variable name; the
        // assertion below shows that this leaves the session on REPEATABLE READ.
        Clerk a(db(), c.binlogVariable);
        ASSERT_EQ(a.connection().readsCommitted(), c.readsCommitted);
        a.type("zavazky", QStringLiteral("9"));
        other->run(QStringLiteral("update zadost_kredit set zavazky = 7 where rok = 2017"));

        auto third = db().connect();
        // A third session that gives up after a 1-second lock wait, so a row lock still held by
        // clerk a would make its update throw.
        third->run(QStringLiteral("set session innodb_lock_wait_timeout = 1"));
        int asked = 0;
        a.save([&](const WriteConflict &conflict) {
            ++asked;
            EXPECT_EQ(conflict.fields().size(), 1u);
            // Another clerk can save meanwhile: nothing waits for this one.
            EXPECT_NO_THROW(third->run(QStringLiteral("update zadost_kredit set pozn_duvod = "
                                                      "'třetí' where rok = 2017")));
            return saving::ConflictAnswer::KeepMine;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(column("zavazky"), QStringLiteral("9"));
        // pohledavky follows the kept 9, and the third session's note stays because a never
        // changed that field.
        EXPECT_EQ(column("pohledavky"), QStringLiteral("9"));
        EXPECT_EQ(column("pozn_duvod"), QStringLiteral("třetí")) << "taken over unasked";
        EXPECT_EQ(inconsistent(), QStringList());
    }
}

// "zpět", Esc and the close button at the conflict question: nothing is
// written, the clerk's values stay in the window, no lock is kept, the
// window says that nothing was saved, and a later save asks again.
TEST_F(ClerksTest, BackEscAndCloseAtTheQuestionSaveNothingAndKeepTheValues) {
    struct Case {
        const char *how;
        std::function<void(TMessageDialog *)> answer;
    };
    // The three ways out are pressing the third button, Esc on the focused widget, and closing the
    // box.
    const Case cases[] = {
        {"zpět", [](TMessageDialog *d) { d->press(3); }},
        {"Esc", [](TMessageDialog *d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); }},
        {"close button", [](TMessageDialog *d) { d->close(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        db().exec(QStringLiteral("update zadost_kredit set zavazky = 5, pozn_duvod = 'původní'"));
        makeConsistent();
        start();
        typeInWindow("suiDBEdit166", QStringLiteral("4600")); // zavazky
        ASSERT_EQ(shown("zavazky"), QStringLiteral("4600"));
        other->run(QStringLiteral("update zadost_kredit set zavazky = 7, pozn_duvod = 'kolega' "
                                  "where rok = 2017"));
        // Read after the other clerk's change, so the comparison below shows that the cancelled
        // save wrote nothing.
        const QString before = column("pohledavky");

        QStringList texts;
        int buttons = 0;
        QTimer poll;
        // Polls every 5 ms for the active message box. The first box seen is the conflict
        // question; any later one is the notice that nothing was saved.
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TMessageDialog *d = TMessageDialog::active();
            if (!d || !d->isVisible())
                return;
            texts << d->shownText();
            if (texts.size() == 1) {
                buttons = d->ButtonCount;
                // No row lock while the question is on screen.
                auto third = db().connect();
                // A 1-second wait, so a lock kept by the window would make the locking select
                // below throw.
                third->run(QStringLiteral("set session innodb_lock_wait_timeout = 1"));
                EXPECT_NO_THROW(third->run(
                    QStringLiteral("select id from zadost_kredit where rok = 2017 for update")));
                c.answer(d);
            } else {
                d->press(1); // the information that nothing was saved
            }
        });
        poll.start();
        save();
        poll.stop();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(buttons, 3);
        EXPECT_TRUE(texts.at(1).startsWith(QStringLiteral("Nic nebylo uloženo")))
            << texts.at(1).toStdString();
        EXPECT_EQ(column("zavazky"), QStringLiteral("7"));
        EXPECT_EQ(column("pohledavky"), before);
        EXPECT_EQ(shown("zavazky"), QStringLiteral("4600")) << "the clerk's value stays";
        EXPECT_TRUE(q().modified());
        // The window's session must not be left with an open transaction holding writes.
        EXPECT_FALSE(form().ZConnection1->transactionOpen() &&
                     form().ZConnection1->transactionHasWrites());

        // Asked again at the next save; "přepsat" now stores the value.
        DialogAnswerer again({1, 2});
        save();
        ASSERT_EQ(again.texts.size(), 2);
        EXPECT_TRUE(again.texts.at(0).contains(QStringLiteral("„7“, toto okno „4600“")));
        EXPECT_EQ(column("zavazky"), QStringLiteral("4600"));
        // The note stays as the other clerk set it, since only that clerk changed it.
        EXPECT_EQ(column("pozn_duvod"), QStringLiteral("kolega"));
        EXPECT_EQ(inconsistent(), QStringList());
        fx->destroy();
    }
}

// A credit computed on a double-click follows the amount the merge keeps;
// a credit typed by hand is an input and stays.
TEST_F(ClerksTest, ACreditComputedOnADoubleClickFollowsTheMergedAmount) {
    struct Case {
        bool typedByHand;
        const char *kredit;
    };
    for (const Case c : {Case{false, "2420"}, Case{true, "181.5"}}) {
        SCOPED_TRACE(c.typedByHand);
        // kredit starts null, so in the computed case the credit comes only from calc::credit.
        db().exec(QStringLiteral("update zadost_kredit set zadost = 150, kredit = null"));
        Clerk a(db());
        a.q.edit();
        // In one pass kredit is typed by hand; in the other it is computed as a double-click
        // would, from zadost 150.
        if (c.typedByHand)
            a.q.fieldByName(QStringLiteral("kredit")).setAsFloat(181.5);
        else
            calc::credit(a.q);
        // Gives clerk a a second change of its own to save besides kredit.
        a.type("pozn_duvod", QStringLiteral("kredit"));
        Clerk b(db());
        b.type("zadost", QStringLiteral("2000"));
        b.save();
        // B has already committed zadost 2000, so a's save merges over it.
        a.save();
        EXPECT_EQ(column("zadost"), QStringLiteral("2000"));
        EXPECT_EQ(QString::number(column("kredit").toDouble()), QString::fromLatin1(c.kredit));
    }
}

// A figure taken over from the other clerk ("převzít") keeps that clerk's
// kind: one it computed is recomputed from the merged inputs, one it typed
// by hand stays.
TEST_F(ClerksTest, AFigureTakenOverKeepsTheOtherClerksKind) {
    struct Case {
        bool typedByThem;
        bool consistent;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.typedByThem);
        db().exec(QStringLiteral("update zadost_kredit set zavazky = 100, prodej01 = 100, "
                                 "plan01_pv = 50, prod01_cena = 2, prod01_hekt = 10, "
                                 "prod01_nahe = 3"));
        makeConsistent();
        Clerk a(db());
        a.type("prod01_hekt", QStringLiteral("20"));
        // Set directly, without recomputation, so a's zajisteni2 of 99 counts as typed by hand.
        a.q.fieldByName(QStringLiteral("zajisteni2")).setAsString(QStringLiteral("99"));
        Clerk b(db());
        b.type("zavazky", QStringLiteral("300"));
        if (c.typedByThem)
            b.q.fieldByName(QStringLiteral("zajisteni2")).setAsString(QStringLiteral("77"));
        b.save();
        int asked = 0;
        // a takes the other clerk's values at its only question.
        a.save([&](const WriteConflict &) {
            ++asked;
            return saving::ConflictAnswer::TakeTheirs;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(column("prod01_hekt"), QStringLiteral("20"));
        EXPECT_EQ(column("zavazky"), QStringLiteral("300"));
        // When b typed 77, that value stays. When b's value was computed, it is recomputed from
        // the merged inputs, so every figure matches.
        if (c.typedByThem) {
            EXPECT_EQ(column("zajisteni2"), QStringLiteral("77"));
        } else {
            EXPECT_EQ(inconsistent(), QStringList());
        }
        // 60 × 2 = 120 of claims 400: 30 %.
        if (c.consistent) {
            EXPECT_EQ(column("zajisteni2"), QStringLiteral("30"));
        }
    }
}

// On a table without row locks another save lands between the read under
// "lock" and the post: the post's conflict on the totals leads to a new
// read, merge and recomputation, never to a question about a computed
// figure.
TEST_F(ClerksTest, WithoutRowLocksASaveInBetweenIsMergedNotAsked) {
    // MyISAM keeps neither row locks nor transactions, so a locking read holds no other session
    // back.
    db().exec(QStringLiteral("alter table zadost_kredit engine = MyISAM"));
    db().exec(QStringLiteral("update zadost_kredit set prod01_hekt = 10, prod01_nahe = 2.5, "
                             "prod01_cena = 100, prod02_hekt = 3, prod02_nahe = 2.5, "
                             "prod02_cena = 200"));
    makeConsistent();
    Clerk a(db()), b(db()), c(db());
    // a, b and c each change a different input, and b saves before a starts.
    a.type("prod01_hekt", QStringLiteral("20"));
    b.type("prodej01", QStringLiteral("500"));
    b.save();
    c.type("prod02_hekt", QStringLiteral("7"));
    bool landed = false;
    int asked = 0;
    // The conflict callback fails the test if it is ever reached. The recompute hook also lets c
    // save once, inside a's save.
    saving::commitRow(
        a.q,
        [&](const WriteConflict &conflict) {
            ++asked;
            ADD_FAILURE() << "asked about " << conflict.fields().front().field.toStdString();
            return saving::ConflictAnswer::KeepMine;
        },
        [&](ZQuery &q, const std::vector<bool> &written) {
            // Recomputes from the merged inputs, marked by the written flags. landed lets c save
            // only the first time, so it does not save again when the hook runs after the new
            // read.
            calc::recomputeMerged(q, written);
            if (!landed) {
                landed = true;
                c.save(); // not held back: MyISAM locks no row
            }
        });
    EXPECT_TRUE(landed);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(column("prod01_hekt"), QStringLiteral("20"));
    EXPECT_EQ(column("prod02_hekt"), QStringLiteral("7"));
    EXPECT_EQ(column("prodej01"), QStringLiteral("500"));
    // Only rows 1 and 2 have hectares here, so the total is 20 + 7 = 27.
    EXPECT_EQ(column("prodce_hekt"), QStringLiteral("27"));
    EXPECT_EQ(inconsistent(), QStringList());
}

// A number the column cannot hold is refused before it is sent, and a
// value the server clipped anyway (a non-strict server, a narrower column
// elsewhere) ends the write with a rollback instead of being reported as
// stored.
TEST_F(ClerksTest, NumbersAreNeverClippedSilently) {
    // tinyint unsigned holds 0 to 255, and smallint holds up to 32767.
    db().exec(QStringLiteral("alter table zadost_kredit modify zavazky tinyint unsigned"));
    db().exec(QStringLiteral("alter table adresarbor modify kreditnavi smallint"));
    Clerk a(db());
    // An empty sql_mode makes the server non-strict: an out-of-range value is clipped with a
    // warning instead of being refused.
    a.connection().run(QStringLiteral("set session sql_mode = ''"));
    a.q.edit();
    // 256 and -1 lie just outside 0 to 255 and must be refused when set, before anything is sent.
    for (const char *text : {"256", "-1"})
        EXPECT_THROW(
            a.q.fieldByName(QStringLiteral("zavazky")).setAsString(QString::fromLatin1(text)),
            Error)
            << text;
    a.type("zavazky", QStringLiteral("255"));
    // 40000 exceeds smallint's 32767, so the order record's kreditnavi is where the server would
    // clip.
    a.type("zadost", QStringLiteral("40000"));
    // The application save stores 255 in zavazky, the largest value the column holds.
    a.save();
    EXPECT_EQ(column("zavazky"), QStringLiteral("255"));
    // writeOrderData must throw ClippedData naming kreditnavi; if it returns normally, the test
    // fails.
    try {
        saving::writeOrderData(a.q, QStringLiteral("123"));
        ADD_FAILURE() << "the clipped amount was reported as stored";
    } catch (const ClippedData &e) {
        EXPECT_EQ(e.column(), QStringLiteral("kreditnavi"));
    }
    // The write was rolled back: the order record keeps 10 and no transaction is left open.
    EXPECT_EQ(server(QStringLiteral("select kreditnavi from adresarbor where ico = '123'")),
              QStringLiteral("10"));
    EXPECT_FALSE(a.connection().transactionOpen());
}

// A clerk whose session stops answering in the middle of a save (its
// network dropped) holds the row only until the server ends its idle write
// transaction; another clerk's save then goes through.
TEST_F(ClerksTest, ASessionThatStopsAnsweringMidSaveDoesNotHoldTheRow) {
    auto gone = db().connect();
    // The server ends this session's write transaction after it has been idle for 2 seconds.
    gone->IdleWriteTimeoutSeconds = 2;
    gone->run(QStringLiteral("start transaction"));
    // Holds the 2017 row's lock with an uncommitted change to 8.
    gone->run(QStringLiteral("update zadost_kredit set zavazky = 8 where rok = 2017"));
    // ... and says nothing more.
    Clerk b(db());
    // b waits up to 20 seconds, far past the 2-second limit, so its save can go through once the
    // idle transaction is ended.
    b.connection().run(QStringLiteral("set session innodb_lock_wait_timeout = 20"));
    b.type("pozn_duvod", QStringLiteral("druhý"));
    EXPECT_NO_THROW(b.save());
    EXPECT_EQ(column("pozn_duvod"), QStringLiteral("druhý"));
    // The 8 was never committed, so the start value 5 is back.
    EXPECT_EQ(column("zavazky"), QStringLiteral("5")) << "the idle transaction was undone";
}
