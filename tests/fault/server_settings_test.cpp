// The real window on private servers configured otherwise than the test
// server: a binary log in each format, other sql_modes, a long lock wait
// timeout, and a server restarted under unsaved edits.
#include "app/state.h"
#include "records/query.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"
#include "tests/support/privateserver.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// Adds company 123 with its address, a row in adresarbor, and a 2017 request that has a priznani
// date and zavazky 5.
void addCompany(TestDatabase &db) {
    db.exec(QStringLiteral(
        "insert into adresar (ico, kodpar, nazevpodni, ulicecislo, posta, psc, kod_platce, "
        "partner, dealer, telefon, emailobj) values ('123', '77', 'Statek Kouřim', 'Náměstí 1', "
        "'Kouřim', '28161', 'P1', 'Jan Novák', '12', '321', 's@k.cz')"));
    db.exec(QStringLiteral("insert into adresarbor (ico, kreditnavi) values ('123', 10)"));
    db.exec(QStringLiteral("insert into zadost_kredit (ico, rok, nazevpodni, zadost, priznani, "
                           "zavazky) values ('123', 2017, 'Statek Kouřim', 150, '2017-04-01', 5)"));
}

// The empty answerer covers the dialogs of create and show; clearing statements afterwards leaves
// only what the test itself triggers.
void startWindow(FormFixture &fx, const QStringList &args) {
    DialogAnswerer none({});
    fx.create(args);
    fx.show();
    fx.statements.clear();
}

// Switches to the tab whose text is the year; with no such tab the current one stays, and with
// several the last one wins.
void selectYear(TForm1 &form, const QString &year) {
    for (int i = 0; i < form.roky->count(); ++i)
        if (form.roky->tabText(i) == year)
            form.roky->setCurrentIndex(i);
}

// A left click on suiButton3, the button these tests use to save.
void save(TForm1 &form) {
    QTest::mouseClick(form.suiButton3, Qt::LeftButton);
}

} // namespace

TEST(ServerSettings, EveryBinaryLogFormatSeesCommittedRowsAndSaves) {
    VARNOK_REQUIRE_SERVER();
    // The binary log is switched on when the server starts; the format is changed for each round
    // below.
    PrivateServer server(QStringLiteral("--log-bin=varnok-bin --server-id=1"));
    for (const char *format : {"STATEMENT", "MIXED", "ROW"}) {
        SCOPED_TRACE(format);
        FormFixture fx;
        // The format is set globally before the window connects in startWindow, so the window's
        // new session takes this format.
        fx.db().exec(QStringLiteral("set global binlog_format = '%1'").arg(QLatin1String(format)));
        addCompany(fx.db());
        startWindow(fx, {QStringLiteral("123"), QStringLiteral("2017")});
        TForm1 &form = fx.form();

        // A second session commits a 2016 row after the window is open; the tab for 2016 must show
        // it rather than offer to generate it.
        auto other = fx.db().connect();
        other->run(QStringLiteral("insert into zadost_kredit (ico, rok, nazevpodni) values "
                                  "('123', 2016, 'Jiný úředník')"));
        {
            DialogAnswerer answers({});
            selectYear(form, QStringLiteral("2016"));
            EXPECT_EQ(answers.texts, QStringList()) << "no generation question";
        }
        EXPECT_EQ(form.suiImagePanel2->text(), QStringLiteral("Jiný úředník 2016"));

        // Writes work under the session's setting: a save and a generation.
        form.ZQuery1->edit();
        form.ZQuery1->fieldByName(QStringLiteral("zavazky")).setAsInteger(33);
        {
            DialogAnswerer answers({});
            // The 2016 row has no priznani date, so the save shows exactly one message saying the
            // date is not filled in; the value is still written, as the next check shows.
            save(form);
            ASSERT_EQ(answers.texts.size(), 1);
            EXPECT_EQ(answers.texts.at(0), QStringLiteral("Není vyplněno datum přiznání kreditu!"));
        }
        EXPECT_EQ(fx.db().scalar(QStringLiteral("select zavazky from zadost_kredit where rok = "
                                                "2016")),
                  QStringLiteral("33"));
        {
            // 2018 has no row, so switching to it asks whether to generate one; answering 1
            // generates a row carrying the name 'Statek Kouřim'.
            DialogAnswerer answers({1});
            selectYear(form, QStringLiteral("2018"));
            EXPECT_EQ(answers.texts,
                      QStringList{QStringLiteral("Vygenerovat větu žádosti pro rok 2018?")});
        }
        EXPECT_EQ(fx.db().scalar(QStringLiteral("select nazevpodni from zadost_kredit where rok "
                                                "= 2018")),
                  QStringLiteral("Statek Kouřim"));
        // Three rows: 2016 from the other session, 2017 from addCompany and the generated 2018.
        EXPECT_EQ(fx.db().scalar(QStringLiteral("select count(*) from zadost_kredit")),
                  QStringLiteral("3"));
    }
}

TEST(ServerSettings, ACraftedCompanyNumberStaysAValueInEverySqlMode) {
    VARNOK_REQUIRE_SERVER();
    PrivateServer server;
    // Pasted inside a double-quoted literal, this value would close it and add a condition
    // matching company 46345701.
    const QString crafted = QStringLiteral("1\" or ico=\"46345701\" or \"1\"=\"2");
    // NO_BACKSLASH_ESCAPES makes backslash an ordinary character, so a quote escaped with a
    // backslash no longer stays inside the literal.
    for (const char *mode : {"STRICT_TRANS_TABLES", "STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        FormFixture fx;
        fx.db().exec(QStringLiteral("set global sql_mode = '%1'").arg(QLatin1String(mode)));
        fx.db().exec(QStringLiteral("insert into zadost_kredit (ico, rok, nazevpodni) values "
                                    "('46345701', 2017, 'Cizí firma')"));
        DialogAnswerer answers({2, 1});
        fx.create({crafted, QStringLiteral("2017")});
        fx.show();
        // Nothing of the other company: the program looks for the crafted
        // number itself, finds nothing and offers to generate it.
        ASSERT_FALSE(answers.texts.isEmpty());
        EXPECT_EQ(answers.texts.at(0), QStringLiteral("Vygenerovat větu žádosti pro rok 2017?"));
        EXPECT_NE(fx.form().suiImagePanel2->text(), QStringLiteral("Cizí firma 2017"));
        // The count stays 1: the other company's row, and nothing generated for the crafted
        // number.
        EXPECT_EQ(fx.db().scalar(QStringLiteral("select count(*) from zadost_kredit")),
                  QStringLiteral("1"));
        fx.destroy();
        // On the shared server the global mode would otherwise outlast the round.
        fx.db().exec(QStringLiteral("set global sql_mode = DEFAULT"));
    }
}

TEST(ServerSettings, AnsiQuotesAreRefusedAtConnectWithoutChangingTheServer) {
    VARNOK_REQUIRE_SERVER();
    PrivateServer server;
    FormFixture fx;
    addCompany(fx.db());
    // The mode is set globally before the window connects, so its session inherits ANSI_QUOTES,
    // under which double-quoted text names identifiers.
    fx.db().exec(QStringLiteral("set global sql_mode = 'ANSI_QUOTES,STRICT_TRANS_TABLES'"));
    DialogAnswerer answers({1, 1, 1});
    fx.create({QStringLiteral("123"), QStringLiteral("2017")});
    ASSERT_FALSE(answers.texts.isEmpty());
    EXPECT_TRUE(answers.texts.at(0).startsWith(
        QStringLiteral("Server má v sql_mode nastaveno ANSI_QUOTES")))
        << answers.texts.at(0).toStdString();
    // The refusal comes before the session setup: the window is not connected and the isolation
    // statement is never sent.
    EXPECT_FALSE(fx.form().ZConnection1->connected());
    EXPECT_FALSE(fx.statements.contains(
        QStringLiteral("set session transaction isolation level read committed")));
    // The global mode is unchanged, so the window did not try to set it.
    EXPECT_EQ(fx.db().scalar(QStringLiteral("select @@global.sql_mode")),
              QStringLiteral("ANSI_QUOTES,STRICT_TRANS_TABLES"));
    fx.db().exec(QStringLiteral("set global sql_mode = DEFAULT"));
}

TEST(ServerSettings, ALockWaitLongerThanAnyClientTimeoutEndsOnTheServer) {
    VARNOK_REQUIRE_SERVER();
    // Longer than the 15 seconds the client used to allow a statement.
    PrivateServer server(QStringLiteral("--innodb-lock-wait-timeout=17"));
    FormFixture fx;
    addCompany(fx.db());
    startWindow(fx, {QStringLiteral("123"), QStringLiteral("2017")});
    TForm1 &form = fx.form();
    auto other = fx.db().connect();
    // The other session locks every row of zadost_kredit until its rollback.
    other->run(QStringLiteral("start transaction"));
    other->run(QStringLiteral("select * from zadost_kredit for update"));
    form.ZQuery1->edit();
    form.ZQuery1->fieldByName(QStringLiteral("zavazky")).setAsInteger(44);
    {
        DialogAnswerer answers({});
        // The save waits until the server's 17-second lock wait ends it, then shows one message
        // that another user or program holds the record.
        save(form);
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(answers.texts.at(0).startsWith(
            QStringLiteral("Záznam právě drží jiný uživatel nebo program")))
            << answers.texts.at(0).toStdString();
    }
    // After the rollback the same pending edit goes through on the next click, and the only
    // question asked is the one about orders.
    other->run(QStringLiteral("rollback"));
    fx.statements.clear();
    DialogAnswerer answers({2});
    save(form);
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Uložit částku kreditu do objednávek?")});
    EXPECT_FALSE(fx.statements.contains(QStringLiteral("set names cp1250")))
        << "the connection was never dropped";
    EXPECT_EQ(fx.db().scalar(QStringLiteral("select zavazky from zadost_kredit")),
              QStringLiteral("44"));
}

TEST(ServerSettings, AServerRestartedUnderUnsavedEditsTakesThemAtTheNextSave) {
    VARNOK_REQUIRE_SERVER();
    PrivateServer server;
    FormFixture fx;
    addCompany(fx.db());
    startWindow(fx, {QStringLiteral("123"), QStringLiteral("2017")});
    TForm1 &form = fx.form();
    form.ZQuery1->edit();
    form.ZQuery1->fieldByName(QStringLiteral("zavazky")).setAsInteger(55);
    // The port is kept because the window's connection still points to it; a restart on another
    // port ends the test with a skip.
    const int port = server.port;
    server.stop();
    {
        DialogAnswerer answers({});
        // The save finds the server gone, fails to restore the connection and says so, while the
        // edit stays pending.
        save(form);
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(answers.texts.at(0).contains(QStringLiteral(
            "Spojení s databázovým serverem se přerušilo a nepodařilo se je obnovit")))
            << answers.texts.at(0).toStdString();
    }
    EXPECT_TRUE(form.ZQuery1->modified());
    server.start();
    if (server.port != port)
        GTEST_SKIP() << "the restarted server got another port";
    // The fixture's own connection learns of the restart first.
    EXPECT_THROW(fx.db().scalar(QStringLiteral("select 1")), SqlError);
    // Clearing the statements lets the check below see the reconnect from its first statement.
    fx.statements.clear();
    DialogAnswerer answers({2});
    save(form);
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Uložit částku kreditu do objednávek?")});
    // The save reconnects first: these five statements set the character set, read the server's
    // settings, then set the session's isolation level and timeouts, before anything else is sent.
    EXPECT_EQ(fx.statements.mid(0, 5),
              (QStringList{
                  QStringLiteral("set names cp1250"),
                  QStringLiteral("select @@session.sql_mode, @@global.log_bin, @@hostname, @@port, "
                                 "@@server_id, @@version, "
                                 "@@session.binlog_format"),
                  QStringLiteral("set session transaction isolation level read "
                                 "committed"),
                  QStringLiteral("set session lock_wait_timeout = 60"),
                  QStringLiteral("set session idle_write_transaction_timeout = 120")}));
    // The pending 55 reaches the restarted server, and the query is no longer modified.
    EXPECT_EQ(fx.db().scalar(QStringLiteral("select zavazky from zadost_kredit")),
              QStringLiteral("55"));
    EXPECT_FALSE(form.ZQuery1->modified());
}
