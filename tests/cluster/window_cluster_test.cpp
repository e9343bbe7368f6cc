// The real window on the test cluster, its varnok05.ini listing the three
// nodes: the node it is connected to stops while the clerk edits, and
// while a save waits for a row lock. The values stay in the window, and
// the next save completes on the next node with its fresh read and merge.
#include "records/query.h"
#include "tests/support/cluster.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"
#include "ui/messagedialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

class WindowOnClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        VARNOK_REQUIRE_CLUSTER();
        Cluster::ensureAllRunning();
        fx = std::make_unique<FormFixture>(
            std::make_unique<TestDatabase>(Cluster::settings(), false));
        fx->db().exec(QStringLiteral(
            "insert into adresar (ico, kodpar, nazevpodni) values ('123', '77', 'Statek Kouřim')"));
        fx->db().exec(
            QStringLiteral("insert into adresarbor (ico, kreditnavi) values ('123', 10)"));
        fx->db().exec(QStringLiteral(
            "insert into zadost_kredit (ico, rok, nazevpodni, zadost, priznani, zavazky, "
            "pozn_duvod) values ('123', 2017, 'Statek Kouřim', 150, '2017-04-01', 5, 'původní')"));
        DialogAnswerer none({});
        fx->create({QStringLiteral("123"), QStringLiteral("2017")});
        fx->show();
        ASSERT_EQ(none.unexpected, 0);
        ASSERT_EQ(form().ZConnection1->server().port, unsigned(Cluster::port(1)));
    }
    void TearDown() override {
        fx.reset();
        if (Cluster::available())
            Cluster::ensureAllRunning();
    }
    TForm1 &form() { return fx->form(); }
    ZQuery &q() { return *form().ZQuery1; }
    void type(const char *column, const QString &text) {
        q().edit();
        q().fieldByName(QString::fromLatin1(column)).setAsString(text);
    }
    void save() { QTest::mouseClick(form().suiButton3, Qt::LeftButton); }
    // Another clerk's program on one node.
    std::unique_ptr<ZConnection> clerkOn(int node) {
        auto c = fx->db().connect();
        c->HostName = QStringLiteral("127.0.0.1:%1").arg(Cluster::port(node));
        c->run(QStringLiteral("select count(*) from zadost_kredit")); // waits for the rows
        return c;
    }
    QString stored(const char *column) {
        const ResultSet r = clerkOn(3)->run(
            QStringLiteral("select %1 from zadost_kredit where ico = '123' and rok = 2017")
                .arg(QLatin1String(column)));
        return QString::fromUtf8(r.rows.front().front());
    }
    // The save after the failover: asked about the order data, written on
    // node 2, merged with what the other clerk saved meanwhile.
    void saveCompletesOnNodeTwo() {
        fx->statements.clear();
        DialogAnswerer again({2});
        save();
        EXPECT_EQ(again.texts, QStringList{QStringLiteral("Uložit částku kreditu do objednávek?")});
        EXPECT_EQ(form().ZConnection1->server().port, unsigned(Cluster::port(2)));
        EXPECT_EQ(stored("zavazky"), QStringLiteral("42"));
        EXPECT_EQ(stored("pozn_duvod"), QStringLiteral("kolega"));
        EXPECT_FALSE(q().modified());
        EXPECT_EQ(q().fieldByName(QStringLiteral("pozn_duvod")).asString(),
                  QStringLiteral("kolega"));
        EXPECT_TRUE(fx->statements.at(1).endsWith(QStringLiteral(" for update")))
            << fx->statements.join(u'\n').toStdString();
    }

    std::unique_ptr<FormFixture> fx;
};

} // namespace

TEST_F(WindowOnClusterTest, TheNodeStopsWhileTheClerkEdits) {
    type("zavazky", QStringLiteral("42"));
    Cluster::stopNode(1);
    clerkOn(3)->run(QStringLiteral("update zadost_kredit set pozn_duvod = 'kolega'"));
    {
        DialogAnswerer answers({});
        save();
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(
            answers.texts.at(0).contains(QStringLiteral("Spojení se serverem bylo obnoveno")))
            << answers.texts.at(0).toStdString();
    }
    EXPECT_TRUE(q().modified());
    EXPECT_EQ(q().fieldByName(QStringLiteral("zavazky")).asString(), QStringLiteral("42"));
    saveCompletesOnNodeTwo();
}

TEST_F(WindowOnClusterTest, TheNodeStopsWhileASaveWaits) {
    // Another clerk saves on node 3; then another program on node 1 holds
    // the row (a commit from another node applied later would end its
    // transaction): the window's save waits on the same node, shows its
    // box, and then node 1 stops.
    type("zavazky", QStringLiteral("42"));
    clerkOn(3)->run(QStringLiteral("update zadost_kredit set pozn_duvod = 'kolega'"));
    auto holder = clerkOn(1);
    holder->run(QStringLiteral("start transaction"));
    holder->run(QStringLiteral("select * from zadost_kredit where rok = 2017 for update"));

    bool boxSeen = false, stopped = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("cekam") && w->isVisible())
                boxSeen = true;
        if (boxSeen && !stopped) {
            stopped = true;
            Cluster::stopNode(1);
        }
    });
    tick.start(50);
    {
        DialogAnswerer answers({});
        save();
        tick.stop();
        ASSERT_EQ(answers.texts.size(), 1) << answers.texts.join(u'\n').toStdString();
        EXPECT_TRUE(
            answers.texts.at(0).contains(QStringLiteral("Spojení se serverem bylo obnoveno")))
            << answers.texts.at(0).toStdString();
    }
    EXPECT_TRUE(boxSeen) << "the save waited with the box on screen";
    EXPECT_TRUE(q().modified());
    EXPECT_EQ(q().fieldByName(QStringLiteral("zavazky")).asString(), QStringLiteral("42"));
    saveCompletesOnNodeTwo();
}
