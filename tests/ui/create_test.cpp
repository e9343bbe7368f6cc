// Start-up of the real window: configuration file, command line, design
// hot key switch and the window-state file.
#include "app/inifile.h"
#include "app/state.h"
#include "records/query.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

class CreateTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_SERVER();
        fx = std::make_unique<FormFixture>();
        for (int year : {2016, 2017, 2018, 2019})
            fx->db().exec(
                QStringLiteral(
                    "insert into zadost_kredit (ico, rok, nazevpodni) values ('123', %1, 'Statek')")
                    .arg(year));
    }
    std::unique_ptr<FormFixture> fx;
};

} // namespace

TEST_F(CreateTest, ConfigurationCases) {
    struct Case {
        const char *what;
        const char *ini; // nullptr: no file at all
        QStringList args;
        bool connected;
        const char *error; // a line of the error box text after its Czech lead, "" for none
        const char *printLanguage;
    };
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    const Case cases[] = {
        {"normal start", "", {}, true, "", "cj"},
        {"no configuration file", nullptr, {}, false, "", "cj"},
        {"SQLport abc", "SQLport=abc\r\n", {}, false, "'abc' is not a valid integer value", "cj"},
        {"/EDIT is not the switch",
         "",
         {QStringLiteral("123"), QStringLiteral("2017"), QStringLiteral("/EDIT")},
         true,
         "",
         "cj"},
        {"-edit is not the switch", "", {QStringLiteral("-edit")}, true, "", "cj"},
        // Registered once. The offscreen platform has no global keys: the
        // refusal is shown and the start-up goes on all the same.
        {"/edit twice",
         "",
         {QStringLiteral("123"), QStringLiteral("/edit"), QStringLiteral("/edit")},
         true,
         offscreen ? "System Error.  Code: 50." : "",
         "cj"},
        // As run.sh passes "/edit" without a year: the year left empty.
        {"/edit after an empty year",
         "",
         {QStringLiteral("123"), QString(), QStringLiteral("/edit")},
         true,
         offscreen ? "System Error.  Code: 50." : "",
         "cj"},
    };
    for (const Case &c : cases) {
        state() = AppState();
        if (c.ini)
            fx->writeConfiguration(QString::fromLatin1(c.ini));
        else
            QFile::remove(fx->programDir() + QStringLiteral("../varnok05.ini"));
        DialogAnswerer answers({1, 1, 1});
        TForm1 &form = fx->create(c.args);
        EXPECT_EQ(form.ZConnection1->connected(), c.connected)
            << c.what << " " << answers.texts.join(u'|').toStdString();
        EXPECT_EQ(state().PrintLanguage, QString::fromLatin1(c.printLanguage)) << c.what;
        EXPECT_TRUE(state().FirstOpenPending) << c.what;
        EXPECT_FALSE(state().DesignRequested) << c.what;
        if (*c.error) {
            ASSERT_FALSE(answers.texts.isEmpty()) << c.what;
            const QStringList lines = answers.texts.front().split(u'\n');
            EXPECT_TRUE(lines.contains(QString::fromUtf8(c.error)))
                << c.what << ": " << answers.texts.front().toStdString();
            EXPECT_NE(lines.front(), QString::fromUtf8(c.error)) << c.what << ": Czech first";
        } else if (c.ini) {
            EXPECT_TRUE(answers.texts.isEmpty())
                << c.what << ": " << answers.texts.join(u'|').toStdString();
        }
        if (!c.ini) {
            // The built-in settings were used: a host that is not ours.
            EXPECT_EQ(form.ZConnection1->HostName, QStringLiteral("sql.varnok.cz"));
            EXPECT_EQ(form.ZConnection1->Port, 0);
            ASSERT_FALSE(answers.texts.isEmpty());
            const QStringList lines = answers.texts.front().split(u'\n');
            EXPECT_EQ(lines.size(), 2) << "a Czech sentence, then the library's text";
            EXPECT_TRUE(lines.last().startsWith(QStringLiteral("SQL chyba: ")) ||
                        lines.last() == QStringLiteral("Nezdařilo se připojení k SQL serveru"))
                << answers.texts.front().toStdString();
        }
        fx->destroy();
    }
}

// run.sh's command line for "./run.sh /edit": the company, an empty year
// and the switch. The current year opens; "/edit" is never the year.
TEST_F(CreateTest, SwitchAfterAnEmptyYearOpensTheCurrentYear) {
    const QString year = QString::number(QDate::currentDate().year());
    fx->db().exec(QStringLiteral(
                      "insert into zadost_kredit (ico, rok, nazevpodni) values ('123', %1, 'Dvůr')")
                      .arg(year));
    state() = AppState();
    DialogAnswerer answers({1, 1});
    fx->create({QStringLiteral("123"), QString(), QStringLiteral("/edit")});
    fx->show();
    EXPECT_EQ(state().CurrentYear, year);
    EXPECT_EQ(state().CurrentIco, QStringLiteral("123"));
    EXPECT_TRUE(fx->form().ZQuery1->active() && !fx->form().ZQuery1->isEmpty());
    for (const QString &t : answers.texts)
        EXPECT_FALSE(t.contains(QStringLiteral("valid integer"))) << t.toStdString();
}

TEST_F(CreateTest, EmptyIpGivesAnEmptyHost) {
    QFile f(fx->programDir() + QStringLiteral("../varnok05.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[LogOn]\r\nIP=\r\nSQLport=1\r\n");
    f.close();
    DialogAnswerer answers({1});
    TForm1 &form = fx->create({});
    EXPECT_EQ(form.ZConnection1->HostName, QString());
    EXPECT_EQ(form.ZConnection1->Port, 1);
}

TEST_F(CreateTest, WindowStateIsWrittenAtEveryCloseRequest) {
    {
        DialogAnswerer none({});
        fx->create({QStringLiteral("123"), QStringLiteral("2017")});
        fx->show();
    }
    TForm1 &form = fx->form();
    const IniFile ini(form.windowStateFile());
    {
        DialogAnswerer none({});
        form.roky->setCurrentIndex(2);
    }
    form.ZQuery1->edit();
    form.ZQuery1->fieldByName(QStringLiteral("zavazky")).setAsInteger(1);
    {
        DialogAnswerer back({2});
        EXPECT_FALSE(form.close());
    }
    EXPECT_EQ(ini.readString(QStringLiteral("TForm1"), QStringLiteral("roky_TabIndex"), QString()),
              QStringLiteral("2"))
        << "written also when the close is cancelled";
    EXPECT_EQ(ini.readString(QStringLiteral("TForm1"), QStringLiteral("FormVersion"), QString()),
              QStringLiteral("0"));
    {
        DialogAnswerer cont({1}); // the changes are let go
        form.roky->setCurrentIndex(1);
    }
    {
        DialogAnswerer cont({});
        EXPECT_TRUE(form.close());
    }
    EXPECT_EQ(ini.readString(QStringLiteral("TForm1"), QStringLiteral("roky_TabIndex"), QString()),
              QStringLiteral("1"));
}

TEST_F(CreateTest, StoredTabIndexIsRestoredBeforeShowingUnlessOutsideTheTabs) {
    for (int stored : {1, 7}) {
        state() = AppState();
        fx->create({QStringLiteral("123"), QStringLiteral("2019")});
        IniFile(fx->form().windowStateFile())
            .writeString(QStringLiteral("TForm1"), QStringLiteral("roky_TabIndex"),
                         QString::number(stored));
        DialogAnswerer none({});
        fx->show();
        // 2019 has no tab, so the tab stays where the storage put it.
        EXPECT_EQ(fx->form().roky->currentIndex(), stored == 1 ? 1 : 0) << stored;
        EXPECT_EQ(none.texts, QStringList()) << stored;
        fx->destroy();
    }
}

TEST_F(CreateTest, HotKeyArmsTheDesignerOnlyInTheNormalWindowState) {
    DialogAnswerer none({});
    TForm1 &form = fx->create({QStringLiteral("123"), QStringLiteral("2017")});
    fx->show();
    for (Qt::WindowState s : {Qt::WindowMinimized, Qt::WindowMaximized, Qt::WindowNoState}) {
        state().DesignRequested = false;
        form.setWindowState(s);
        form.tdGlobalHotKeys1HotKeys0Execute();
        EXPECT_EQ(state().DesignRequested, s == Qt::WindowNoState) << int(s);
    }
}

// The window-state file cannot be written: the user learns which file and
// why, and the program ends normally, whether the window is closed or
// destroyed without a close (as after declining the generation).
TEST_F(CreateTest, AWindowStateFileThatCannotBeWrittenIsReportedAndTheEndIsNormal) {
    struct Case {
        const char *what;
        bool closeFirst;
        bool removeDirectory; // else a directory stands in the file's place
    };
    const Case cases[] = {
        {"directory in its place, close", true, false},
        {"directory in its place, destroyed", false, false},
        {"program directory gone, destroyed", false, true}, // last: the directory is gone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        state() = AppState();
        {
            DialogAnswerer none({});
            fx->create({QStringLiteral("123"), QStringLiteral("2017")});
            fx->show();
        }
        const QString path = fx->form().windowStateFile();
        const QString dir = QFileInfo(path).absolutePath();
        if (c.removeDirectory) {
            ASSERT_TRUE(QDir(dir).removeRecursively());
        } else {
            ASSERT_TRUE(QDir().mkpath(path));
        }
        const QString reason = c.removeDirectory ? QStringLiteral("adresář %1 neexistuje").arg(dir)
                                                 : QStringLiteral("na jeho místě je adresář");
        DialogAnswerer answers({1});
        if (c.closeFirst) {
            EXPECT_TRUE(fx->form().close());
        }
        fx->destroy();
        EXPECT_EQ(answers.texts,
                  QStringList{QStringLiteral("Soubor „%1“ nelze zapsat: %2.").arg(path, reason)});
        EXPECT_EQ(answers.unexpected, 0);
    }
}

namespace {

// A click on the year tab at index i, as the user makes it.
void clickTab(QTabBar *tabs, int i) {
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
}

// Labels still showing the window description's placeholder.
int placeholders(QWidget &form) {
    int n = 0;
    for (QLabel *l : form.findChildren<QLabel *>())
        if (l->text() == QStringLiteral("Label1"))
            ++n;
    return n;
}

} // namespace

// A start that cannot reach the server says so once; the window shows its
// captions, says that nothing is open, and a year tab tries again.
TEST_F(CreateTest, AFailedStartIsToldOnceAndAYearTabTriesAgain) {
    struct Case {
        const char *what;
        const char *ini; // extra LogOn lines that break the connection; nullptr: unreadable
    };
    const QString ini = fx->programDir() + QStringLiteral("../varnok05.ini");
    const Case cases[] = {
        {"server not listening", "SQLport=1\r\n"},
        {"wrong password", "Password=spatne\r\n"},
        {"configuration that cannot be read", nullptr}, // a directory in its place
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        state() = AppState();
        if (c.ini) {
            fx->writeConfiguration(QString::fromLatin1(c.ini));
        } else {
            QFile::remove(ini);
            QDir().mkpath(ini);
        }
        DialogAnswerer answers({1, 1, 1});
        fx->create({QStringLiteral("123"), QStringLiteral("2019")});
        fx->show();
        QCoreApplication::processEvents();
        TForm1 &form = fx->form();
        EXPECT_EQ(answers.texts.size(), 1) << answers.texts.join(u'|').toStdString();
        EXPECT_EQ(form.suiImagePanel2->text(), QStringLiteral("Žádost není otevřena – zvolte rok"));
        EXPECT_EQ(placeholders(form), 0) << "the captions come from texty.txt";
        EXPECT_TRUE(form.roky->noneSelected());

        // The office fixes the configuration; a click on the tab that
        // looks unselected opens the year.
        QDir(ini).removeRecursively();
        fx->writeConfiguration();
        const int current = form.roky->currentIndex();
        clickTab(form.roky, current);
        EXPECT_EQ(answers.texts.size(), 1) << answers.texts.join(u'|').toStdString();
        ASSERT_TRUE(form.ZQuery1->active());
        EXPECT_EQ(state().CurrentYear, form.roky->tabText(current));
        EXPECT_EQ(form.roky->currentIndex(), current);
        EXPECT_EQ(form.suiImagePanel2->text(),
                  QStringLiteral("Statek %1").arg(state().CurrentYear));
        EXPECT_FALSE(form.roky->noneSelected());
        fx->destroy();
    }
}

// Another program holds the table at start-up and the clerk ends the wait:
// the same window that a tab click opens once the table is free.
TEST_F(CreateTest, AWaitCancelledAtStartUpLeavesAWindowThatOpensLater) {
    auto other = fx->db().connect();
    auto run = [&](const QString &sql) {
        ZQuery q(other.get());
        q.setSqlText(sql);
        q.execSQL();
    };
    run(QStringLiteral("lock tables zadost_kredit write"));
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("cekam") && w->isVisible())
                QTest::keyClick(w, Qt::Key_Escape);
    });
    cancel.start(50);
    DialogAnswerer answers({1, 1});
    fx->create({QStringLiteral("123"), QStringLiteral("2017")});
    fx->show();
    QCoreApplication::processEvents();
    cancel.stop();
    TForm1 &form = fx->form();
    EXPECT_EQ(answers.texts.size(), 1) << answers.texts.join(u'|').toStdString();
    EXPECT_EQ(form.suiImagePanel2->text(), QStringLiteral("Žádost není otevřena – zvolte rok"));
    EXPECT_EQ(placeholders(form), 0);

    run(QStringLiteral("unlock tables"));
    clickTab(form.roky, 1); // 2017
    EXPECT_EQ(answers.texts.size(), 1) << answers.texts.join(u'|').toStdString();
    ASSERT_TRUE(form.ZQuery1->active());
    EXPECT_EQ(state().CurrentYear, QStringLiteral("2017"));
    EXPECT_EQ(form.suiImagePanel2->text(), QStringLiteral("Statek 2017"));
    EXPECT_EQ(form.roky->currentIndex(), 1);
    EXPECT_FALSE(form.roky->noneSelected());
}

// Started from another directory (as with runuser): the caption file
// beside the program serves.
TEST_F(CreateTest, CaptionsFromTheProgramDirectoryWhenTheCurrentOneHasNone) {
    QTemporaryDir elsewhere;
    const QString old = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    DialogAnswerer answers({1});
    fx->create({QStringLiteral("123"), QStringLiteral("2017")});
    fx->show();
    EXPECT_EQ(answers.texts, QStringList());
    EXPECT_EQ(placeholders(fx->form()), 0);
    fx->destroy();
    QDir::setCurrent(old);
}
