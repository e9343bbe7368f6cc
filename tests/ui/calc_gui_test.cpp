// A recomputation seen through the window: typing into a production field
// and pressing Enter updates every figure that depends on it at once.
#include "records/query.h"
#include "tests/support/dialogs.h"
#include "tests/support/formfixture.h"
#include "ui/dbedit.h"

#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// Walks every TDBEdit on the form and returns the first bound to the column, or null when none is.
TDBEdit *fieldOf(TForm1 &form, const QString &column) {
    for (TDBEdit *e : form.findChildren<TDBEdit *>())
        if (e->dataField() == column)
            return e;
    return nullptr;
}

} // namespace

TEST(CalcThroughTheWindow, EnterInAnAreaFieldUpdatesRowTotalsAndCreditPage) {
    VARNOK_REQUIRE_SERVER();
    FormFixture fx;
    // The row exists before the form opens, so the form loads it with these figures.
    fx.db().exec(QStringLiteral(
        "insert into zadost_kredit (ico, rok, nazevpodni, prod03_nahe, prod03_cena, plan03_pv, "
        "prod01_suma, zavazky) values ('123', 2017, 'Statek', 2.3, 450, 100, 1000, 5000)"));
    {
        // Lives only while the form is created and shown; typing and Enter happen after it is
        // gone.
        DialogAnswerer none({});
        fx.create({QStringLiteral("123"), QStringLiteral("2017")});
        fx.show();
    }
    TForm1 &form = fx.form();
    // The third page, so the production fields are shown and can take focus.
    form.findChild<QTabWidget *>(QStringLiteral("suiPageControl1"))->setCurrentIndex(2);
    form.activateWindow();
    // Key clicks reach the field only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TDBEdit *hekt = fieldOf(form, QStringLiteral("prod03_hekt"));
    ASSERT_NE(hekt, nullptr);
    hekt->setFocus();
    QTest::keyClicks(hekt, QStringLiteral("10"));
    QTest::keyClick(hekt, Qt::Key_Return);

    struct Shown {
        const char *column;
        const char *text;
    };
    // The totals add the row's prod01_suma of 1000 to the new row's figures: prodce_suma and
    // produkce are 9900 + 1000 = 10900.
    const Shown shown[] = {
        {"prod03_celk", "22"},   // 10 × 2,3 truncated at extended precision
        {"prod03_suma", "9900"}, // 22 × 450
        {"plan03", "45000"},     // 100 × 450
        {"prodce_hekt", "10"},   {"prodce_celk", "22"},  {"prodce_suma", "10900"},
        {"plance_pv", "100"},    {"plance", "45000"},    {"produkce", "10900"},
        {"nakup", "45000"},      {"pohledavky", "5000"}, {"zajisteni", "900"},
        {"zajisteni2", "218"},
    };
    for (const Shown &s : shown) {
        TDBEdit *e = fieldOf(form, QString::fromLatin1(s.column));
        ASSERT_NE(e, nullptr) << s.column;
        EXPECT_EQ(e->text(), QString::fromLatin1(s.text)) << s.column;
    }
    // Either field may be next in the focus order; the point is only that Enter left the area
    // field.
    EXPECT_TRUE(fieldOf(form, QStringLiteral("prod01_nahe"))->hasFocus() ||
                fieldOf(form, QStringLiteral("prod04_hekt"))->hasFocus())
        << "Enter moves on like Tab";
}

// A recomputation that stops names the field as the window does, not by its
// column.
TEST(CalcThroughTheWindow, AnOverflowNamesTheFieldAsTheWindowDoes) {
    VARNOK_REQUIRE_SERVER();
    FormFixture fx;
    // prod01_cena of 100000 times 100000 hectares gives 10^10 as the row's sum, beyond the
    // 2147483647 an int holds, while prod01_celk, 100000 × 1, still fits.
    fx.db().exec(QStringLiteral(
        "insert into zadost_kredit (ico, rok, nazevpodni, prod01_nahe, prod01_cena) values "
        "('123', 2017, 'Statek', 1, 100000)"));
    {
        DialogAnswerer none({});
        fx.create({QStringLiteral("123"), QStringLiteral("2017")});
        fx.show();
    }
    TForm1 &form = fx.form();
    form.findChild<QTabWidget *>(QStringLiteral("suiPageControl1"))->setCurrentIndex(2);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TDBEdit *hekt = fieldOf(form, QStringLiteral("prod01_hekt"));
    ASSERT_NE(hekt, nullptr);
    hekt->setFocus();
    QTest::keyClicks(hekt, QStringLiteral("100000"));
    // Made after the typing, so it catches only the box that Enter brings up, and answers it.
    DialogAnswerer answers({1});
    QTest::keyClick(hekt, Qt::Key_Return);
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts.at(0).startsWith(
        QStringLiteral("Výsledek pro pole „Produkce – Pšenice ozimá – Hodnota Kč“ je mimo rozsah "
                       "celého čísla")))
        << answers.texts.at(0).toStdString();
    // The step order matters: prod01_celk is computed and written before the sum overflows, and
    // the stop does not undo it.
    EXPECT_EQ(fieldOf(form, QStringLiteral("prod01_celk"))->text(), QStringLiteral("100000"))
        << "figures written before the failing step stay";
}
