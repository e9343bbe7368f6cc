// The program on a database set up as the administrator's guide says:
// tables from db/admin/create.sql, the account from db/admin/account.sql
// with a password with Czech letters. Opening, generating, saving with
// the order data and printing all work with exactly those rights; a right
// taken away is named when the server refuses a statement for it.
#include "common/error.h"
#include "records/query.h"
#include "tests/printing/previewcloser.h"
#include "tests/support/adminsql.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// Used both for the account created in SetUp and in the configuration the program reads, so the
// program logs in with exactly these letters.
const QString kPassword = QStringLiteral("Křeček");
const QString kIco = QStringLiteral("46345701");    // demo company with order data
const QString kNewIco = QStringLiteral("63218844"); // demo company without an application

// Each test gets a fresh database built from create.sql and a new account that holds only the
// rights the account script grants. The form is then run under that account.
class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        if (!rootClientAvailable())
            GTEST_SKIP() << "no server socket for the administrator (run ./test.sh)";
        fx = std::make_unique<FormFixture>(
            std::make_unique<TestDatabase>(true, adminSql(QStringLiteral("create.sql"))));
        // The process id in the name keeps two test processes on one server from creating or
        // dropping each other's account.
        user = QStringLiteral("vt_ucet_%1").arg(::getpid());
        host = fx->db().server().host;
        const ClientRun made = createAccount(fx->db().name(), user, host, kPassword);
        ASSERT_EQ(made.status, 0) << made.output.toStdString();
        // Kept for the last test, which checks the granted rights by their text.
        grants = made.output; // the script ends showing them
        // The program logs in with this account, not with the administrator's.
        fx->writeConfiguration(QStringLiteral("User=%1\r\nPassword=%2\r\n").arg(user, kPassword));
        // The printing step produces zadost.pdf in the program directory, and this copies its
        // report template there beforehand.
        QFile::copy(QStringLiteral(VARNOK_SOURCE_DIR "/resources/zadost.fr3"),
                    fx->programDir() + QStringLiteral("zadost.fr3"));
    }
    // The fixture and its form go first, then the account. The user name is still empty when SetUp
    // skipped before naming it, and then there is no account to drop.
    void TearDown() override {
        fx.reset();
        if (!user.isEmpty())
            dropAccount(user, host);
    }
    // The ASSERT here ends only this helper, not the calling test.
    void revoke(const QString &grant) {
        const ClientRun r =
            rootClient(fx->db().name(), {},
                       QStringLiteral("revoke %1 from '%2'@'%3';").arg(grant, user, host).toUtf8());
        ASSERT_EQ(r.status, 0) << r.output.toStdString();
    }
    // The answerer supplies the button indices in order to the message boxes shown while the form
    // is created and shown. Their texts are copied out before the answerer goes out of scope.
    void start(const QString &ico, const QString &year, QList<int> answers,
               QStringList *texts = nullptr) {
        DialogAnswerer a(std::move(answers));
        fx->create({ico, year});
        fx->show();
        if (texts)
            *texts = a.texts;
    }
    QString server(const QString &sql) { return fx->db().scalar(sql); }
    TForm1 &form() { return fx->form(); }

    std::unique_ptr<FormFixture> fx;
    QString user, host;
    QString grants;
};

} // namespace

TEST_F(AccountTest, TheWholeDayWorksWithTheLeastRights) {
    // Opening an existing application.
    QStringList texts;
    // No answers and an expected empty list: opening an existing application must show no message
    // box at all.
    start(kIco, QStringLiteral("2018"), {}, &texts);
    EXPECT_EQ(texts, QStringList());
    ASSERT_TRUE(form().ZQuery1->active());
    EXPECT_EQ(form().ZQuery1->fieldByName(QStringLiteral("ico")).asString(), kIco);

    // Saving with the order data.
    form().ZQuery1->edit();
    form().ZQuery1->fieldByName(QStringLiteral("zadost")).setAsInteger(4321000);
    {
        // Two answers: one for the question whether to store the amount in the orders, one for the
        // confirmation that follows.
        DialogAnswerer answers({1, 1});
        QTest::mouseClick(form().suiButton3, Qt::LeftButton);
        EXPECT_EQ(answers.texts,
                  (QStringList{QStringLiteral("Uložit částku kreditu do objednávek?"),
                               QStringLiteral("Částka kreditu do objednávek uložena!")}));
    }
    // The save wrote the amount to zadost_kredit, and the order data step wrote the same amount to
    // adresarbor.
    EXPECT_EQ(server(QStringLiteral("select zadost from zadost_kredit where ico = '%1' and rok = "
                                    "2018")
                         .arg(kIco)),
              QStringLiteral("4321000"));
    EXPECT_EQ(
        server(QStringLiteral("select kreditnavi from adresarbor where ico = '%1'").arg(kIco)),
        QStringLiteral("4321000"));

    // Printing.
    {
        // An empty answer list, so any message box during printing appears in the texts and fails
        // the next check.
        DialogAnswerer answers({});
        PreviewCloser closer;
        QTest::mouseClick(form().suiButton2, Qt::LeftButton);
        EXPECT_EQ(answers.texts, QStringList());
        EXPECT_EQ(closer.shown, 1);
    }
    // A file over 1000 bytes serves as the sign that the report was actually rendered.
    EXPECT_GT(QFileInfo(fx->programDir() + QStringLiteral("zadost.pdf")).size(), 1000);

    // Generating a new company's application (the temporary table).
    start(kNewIco, QStringLiteral("2018"), {1}, &texts);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Vygenerovat větu žádosti pro rok 2018?")});
    EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit where ico = '%1' and rok "
                                    "= 2018")
                         .arg(kNewIco)),
              QStringLiteral("1"));
    EXPECT_EQ(form().ZQuery1->fieldByName(QStringLiteral("ico")).asString(), kNewIco);
}

// A refused statement names the right the administrator has to grant, and
// keeps the server's own text.
TEST_F(AccountTest, ARefusedRightIsNamed) {
    struct Case {
        const char *what;
        const char *revoke;
        QString expected; // in the error box's text
    };
    const QString db = fx->db().name();
    const QString prefix = QStringLiteral("Databázový účet programu nemá potřebné právo: ");
    // Each case takes away a single right. The first case needs the generation path, the others
    // need a save of an existing application.
    const std::vector<Case> cases = {
        {"generation without temporary tables", "create temporary tables on `%1`.*",
         prefix + QStringLiteral("CREATE TEMPORARY TABLES v databázi ") + db},
        {"save without update", "update on `%1`.zadost_kredit",
         prefix + QStringLiteral("UPDATE na tabulce zadost_kredit.")},
        {"order data without the column", "update (kreditnavi) on `%1`.adresarbor",
         prefix + QStringLiteral("UPDATE na tabulce adresarbor.")},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        // From the second case on, the account script is run again to restore the right that the
        // previous case revoked.
        if (i > 0) { // back to the full rights
            ASSERT_EQ(createAccount(db, user, host, kPassword).status, 0);
        }
        revoke(QString::fromLatin1(c.revoke).arg(db));
        QStringList texts;
        if (i == 0) {
            start(kNewIco, QStringLiteral("2018"), {1, 1}, &texts);
        } else {
            start(kIco, QStringLiteral("2018"), {}, &texts);
            form().ZQuery1->edit();
            form().ZQuery1->fieldByName(QStringLiteral("zadost")).setAsInteger(1234);
            // Three answers are given because the refusal adds a message box to the save's
            // questions.
            DialogAnswerer answers({1, 1, 1});
            QTest::mouseClick(form().suiButton3, Qt::LeftButton);
            texts = answers.texts;
        }
        QString shown;
        // The generation puts its own sentence in front.
        for (const QString &t : texts)
            if (t.contains(prefix))
                shown = t;
        // Only the last text containing the prefix is checked; the full list is printed when the
        // check fails.
        EXPECT_TRUE(shown.contains(c.expected)) << texts.join(u'|').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("(SQL chyba: "))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("command denied")) ||
                    shown.contains(QStringLiteral("Access denied")))
            << shown.toStdString();
    }
}

// The program's account adds entries to the change history and reads
// them, and can neither change nor delete one; it sets the last change of
// an application (added, then changed) and cannot delete it either.
TEST_F(AccountTest, TheHistoryCanOnlyBeAddedToAndRead) {
    start(kIco, QStringLiteral("2018"), {});
    form().ZQuery1->edit();
    form().ZQuery1->fieldByName(QStringLiteral("zadost")).setAsInteger(777000);
    {
        DialogAnswerer answers({1, 1});
        QTest::mouseClick(form().suiButton3, Qt::LeftButton);
    }
    // One entry comes from the save and one from the order data, both with the new amount.
    EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit_historie where druh in "
                                    "('ulozeni', 'objednavky') and nova = '777000'")),
              QStringLiteral("2"));
    // A connection of its own, with the database settings of the test and the program account's
    // credentials, so that the refusals below come from that account's rights.
    ZConnection account;
    fx->db().configure(account);
    account.User = user;
    account.Password = kPassword;
    EXPECT_EQ(account.run(QStringLiteral("select count(*) from zadost_kredit_historie"))
                  .rows.front()
                  .front(),
              QByteArray("2"));
    // The save added the last change, the order data changed it.
    EXPECT_EQ(account
                  .run(QStringLiteral("select count(*) from zadost_kredit_posledni_zmena p join "
                                      "zadost_kredit_historie h on h.zadost_id = p.zadost_id "
                                      "and h.kdy = p.kdy where h.druh = 'objednavky'"))
                  .rows.front()
                  .front(),
              QByteArray("1"));
    // Every statement must be refused. If one succeeds, code stays 0 and the expectation fails.
    for (const char *statement :
         {"update zadost_kredit_historie set nova = '1'", "delete from zadost_kredit_historie",
          "truncate table zadost_kredit_historie", "drop table zadost_kredit_historie",
          "delete from zadost_kredit_posledni_zmena", "truncate table zadost_kredit_posledni_zmena",
          "drop table zadost_kredit_posledni_zmena"}) {
        SCOPED_TRACE(statement);
        int code = 0;
        try {
            account.run(QString::fromLatin1(statement));
        } catch (const SqlError &e) {
            code = e.code();
        }
        // Either of these two codes counts as a refusal, for a table right or a database right.
        EXPECT_TRUE(code == 1142 || code == 1044) << code;
    }
    // Checked again through the test's own connection: nothing was removed or changed.
    EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit_historie")),
              QStringLiteral("2"));
    EXPECT_EQ(server(QStringLiteral("select count(*) from zadost_kredit_posledni_zmena")),
              QStringLiteral("1"));
    const QString on = QStringLiteral(" ON `%1`.").arg(fx->db().name());
    // The exact rights on each table are taken from what the account script printed in SetUp.
    EXPECT_TRUE(grants.contains(QStringLiteral("GRANT SELECT, INSERT") + on +
                                QStringLiteral("`zadost_kredit_historie` TO")))
        << grants.toStdString();
    EXPECT_TRUE(grants.contains(QStringLiteral("GRANT SELECT, INSERT, UPDATE") + on +
                                QStringLiteral("`zadost_kredit_posledni_zmena` TO")))
        << grants.toStdString();
}
