// The bound fields on an open row: what typing, Esc and leaving a field do,
// which keys a column refuses, and which handler each field runs.
#include "tests/ui/window_fixture.h"
#include "ui/calendardialog.h"
#include "ui/dbdateedit.h"
#include "ui/dbmemo.h"
#include "ui/messagedialog.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>

using namespace varnok;
using namespace varnok::test;

namespace {

// Zero-pads the row number to two digits, as the column names need: 1 gives "01", 16 gives "16".
QString nn(int row) {
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}
// Control names differ only by number, for example edit(38) gives "suiDBEdit38".
QString edit(int n) {
    return QStringLiteral("suiDBEdit%1").arg(n);
}

// Inputs that make every recomputation visible: each product row has an
// area of 3, a yield of 2, a price of 10 and a planned quantity of 4.
class FieldTest : public WindowTest {
protected:
    // The column and value lists are built in parallel by `set`, so position k of one matches
    // position k of the other.
    void SetUp() override {
        WindowTest::SetUp();
        QStringList columns, values;
        const auto set = [&](const QString &c, const QString &v) {
            columns << c;
            values << v;
        };
        for (int r = 1; r <= 16; ++r) {
            set(QStringLiteral("prod%1_hekt").arg(nn(r)), QStringLiteral("3"));
            set(QStringLiteral("prod%1_nahe").arg(nn(r)), QStringLiteral("2"));
            set(QStringLiteral("prod%1_cena").arg(nn(r)), QStringLiteral("10"));
            set(QStringLiteral("plan%1_pv").arg(nn(r)), QStringLiteral("4"));
        }
        // Eleven sales rows, each with 1 and 2. This makes the sales handlers' totals 11 and 22,
        // as expected below.
        for (int r = 1; r <= 11; ++r) {
            set(QStringLiteral("prodej") + nn(r), QStringLiteral("1"));
            set(QStringLiteral("prodej%1_min").arg(nn(r)), QStringLiteral("2"));
        }
        set(QStringLiteral("zem_puda_vlast"), QStringLiteral("1"));
        set(QStringLiteral("zem_puda_najem"), QStringLiteral("2"));
        set(QStringLiteral("zavazky"), QStringLiteral("5"));
        set(QStringLiteral("zadost"), QStringLiteral("100"));
        // Both lists are joined with ", ", which gives the fixture one column list and one value
        // list for the opened row.
        open(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }

    // Gives the field the focus, replaces its text by typing, and leaves
    // it with Tab.
    void typeAndLeave(QWidget *field, const QString &text) {
        focus(field);
        typeInto(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
    }
    void typeInto(QWidget *field, const QString &text) {
        // Ctrl+A selects the whole text, so typing replaces it. For empty text, Backspace deletes
        // the selection and leaves the field empty.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    // Gives the field the focus, empties the columns (after the field
    // that had the focus was left), and leaves the field unchanged.
    void leave(QWidget *field, std::initializer_list<const char *> cleared = {}) {
        // Focusing first lets the previously focused field be left and its handler run. The
        // columns are cleared only after that, so any value found in them later was written by
        // this field's handler.
        focus(field);
        clearColumns(cleared);
        // Tab without typing anything: the handler runs even on an unchanged value, as the tests
        // below rely on.
        QTest::keyClick(field, Qt::Key_Tab);
    }
    void clearColumns(std::initializer_list<const char *> names) {
        // Puts the row into editing before any column is written.
        q().edit();
        for (const char *n : names)
            column(n).clear();
    }
};

} // namespace

// Each entry in `firsts` is the control number of row 1 in one column, so row r uses first + r -
// 1; for example, 38 at row 5 gives suiDBEdit42. The yield column (0) skips 57: rows 1 to 3 use 54
// to 56, and row 4 onwards uses 58 up to 70.
TEST_F(FieldTest, EveryProductionFieldRecomputesItsRow) {
    const int firsts[] = {38, 0, 71, 87, 103, 119, 135};
    for (int r = 1; r <= 16; ++r) {
        for (int first : firsts) {
            const QString name = edit(first ? first + r - 1 : (r <= 3 ? 53 + r : 54 + r));
            SCOPED_TRACE(name.toStdString());
            const QByteArray celk = QStringLiteral("prod%1_celk").arg(nn(r)).toLatin1();
            const QByteArray suma = QStringLiteral("prod%1_suma").arg(nn(r)).toLatin1();
            const QByteArray plan = (QStringLiteral("plan") + nn(r)).toLatin1();
            leave(control(name), {celk.constData(), suma.constData(), plan.constData()});
            // 6 is area 3 × yield 2, and 60 is 6 × price 10. 40 is planned quantity 4 × price 10.
            EXPECT_EQ(column(celk.constData()).asInteger(), 6);
            EXPECT_EQ(column(suma.constData()).asInteger(), 60);
            EXPECT_EQ(column(plan.constData()).asInteger(), 40);
        }
    }
    // The area total over all 16 rows is 16 × 3 = 48.
    EXPECT_EQ(column("prodce_hekt").asInteger(), 48);
}

TEST_F(FieldTest, SalesLandAndCreditFieldsRunTheirHandlers) {
    struct Case {
        int control;
        const char *result; // column the handler writes
        int expected;
    };
    std::vector<Case> cases;
    for (int n : {27, 29, 30, 31, 32, 33, 34, 35, 36, 157, 159})
        cases.push_back({n, "prodejce", 11});
    for (int n : {18, 21, 24, 26, 28, 19, 20, 22, 23, 153, 161})
        cases.push_back({n, "prodejce_min", 22});
    for (int n : {12, 13})
        cases.push_back({n, "zem_puda_celkem", 3});
    for (int n : {166, 168, 171})
        cases.push_back({n, "pohledavky", 5 + 11}); // zavazky + prodej (the sales total)
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control);
        // Only the handler's own result column is cleared, so a non-null value proves that this
        // handler wrote it.
        leave(control(edit(c.control)), {c.result});
        EXPECT_FALSE(column(c.result).isNull());
        EXPECT_EQ(column(c.result).asInteger(), c.expected);
    }
}

TEST_F(FieldTest, FieldsWithoutHandlersRecomputeNothing) {
    // Leaving these fields must leave every cleared result column null.
    for (int n : {1, 2, 7, 14, 16, 17, 160, 162, 173}) {
        SCOPED_TRACE(n);
        leave(control(edit(n)), {"pohledavky", "prodejce", "zem_puda_celkem", "prod01_celk"});
        for (const char *c : {"pohledavky", "prodejce", "zem_puda_celkem", "prod01_celk"})
            EXPECT_TRUE(column(c).isNull()) << c;
    }
}

TEST_F(FieldTest, DoubleClickOnTheCreditComputesIt) {
    TDBEdit *kredit = control(edit(151));
    focus(kredit);
    // The double-click alone triggers the computation, without leaving the field. The text shows
    // the result without a decimal part.
    QTest::mouseDClick(kredit, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(column("kredit").asFloat(), 121.0);
    EXPECT_EQ(kredit->text(), QStringLiteral("121"));
}

TEST_F(FieldTest, TypedTextIsStoredWhenTheFieldIsLeftThenTheHandlerRuns) {
    TDBEdit *hekt = control(edit(38));
    focus(hekt);
    typeInto(hekt, QStringLiteral("12"));
    // Typing switches the row to Edit, but the column keeps 3 until the field is left.
    EXPECT_EQ(q().state(), DataSetState::Edit) << "typing puts the row into editing";
    EXPECT_EQ(column("prod01_hekt").asInteger(), 3) << "stored only when left";
    QTest::keyClick(hekt, Qt::Key_Tab);
    EXPECT_EQ(column("prod01_hekt").asInteger(), 12);
    // 24 = the new area 12 × yield 2, so the handler ran after the value was stored.
    EXPECT_EQ(column("prod01_celk").asInteger(), 24);
    EXPECT_TRUE(q().modified());
}

TEST_F(FieldTest, AnEmptiedFieldStoresNullAndTheHandlerRuns) {
    typeAndLeave(control(edit(38)), QString());
    EXPECT_TRUE(column("prod01_hekt").isNull());
    // The handler treats the null area as 0 and writes 0, not null.
    EXPECT_EQ(column("prod01_celk").asInteger(), 0);
    EXPECT_FALSE(column("prod01_celk").isNull());
}

TEST_F(FieldTest, ATextTheColumnCannotHoldIsReportedAndTheFocusStays) {
    struct Case {
        int control;
        const char *typed, *message, *columnName, *kept;
    };
    // A Czech sentence naming the field as the window does, then the
    // conversion's own text on its line.
    const Case cases[] = {
        {38, "1-2",
         "Do pole „Produkce – Pšenice ozimá – Plocha ha“ patří celé číslo, „1-2“ jím není. "
         "Opravte hodnotu (jen číslice, nejvýš se znaménkem na začátku), nebo klávesou Esc "
         "vraťte předchozí.\n'1-2' is not a valid integer value for field 'prod01_hekt'",
         "prod01_hekt", "3"},
        {54, "2,5,5",
         "Do pole „Produkce – Pšenice ozimá – Výnos t/ha“ patří číslo, „2,5,5“ jím není. Opravte "
         "hodnotu (desetinná místa za čárkou), nebo klávesou Esc vraťte předchozí.\n'2,5,5' is "
         "not a valid floating point value for field 'prod01_nahe'",
         "prod01_nahe", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TDBEdit *field = control(edit(c.control));
        focus(field);
        // prod01_celk is emptied so that the check below can tell whether the handler ran.
        clearColumns({"prod01_celk"});
        typeInto(field, QString::fromLatin1(c.typed));
        // Created after typing, so that only the box raised by leaving the field is recorded.
        DialogAnswerer answers({1});
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(answers.captions, QStringList{QStringLiteral("Varnok05")});
        // The focus returns to the field with its text selected, and the column keeps its old
        // value.
        EXPECT_EQ(focusAfterDialog(), field->objectName());
        EXPECT_EQ(field->selectedText(), QString::fromLatin1(c.typed));
        EXPECT_EQ(q().fieldByName(QString::fromLatin1(c.columnName)).asString(),
                  QString::fromLatin1(c.kept));
        EXPECT_TRUE(column("prod01_celk").isNull()) << "the handler did not run";
        // Esc restores the stored value, so the next case starts from the original row.
        QTest::keyClick(field, Qt::Key_Escape);
    }
    // Corrected, the field is left normally.
    TDBEdit *hekt = control(edit(38));
    focus(hekt);
    typeInto(hekt, QStringLiteral("7"));
    QTest::keyClick(hekt, Qt::Key_Tab);
    EXPECT_EQ(column("prod01_hekt").asInteger(), 7);
    // 14 = area 7 × yield 2, showing that the field is left normally once the text is valid.
    EXPECT_EQ(column("prod01_celk").asInteger(), 14);
}

TEST_F(FieldTest, KeysTheColumnCannotHoldAreRefused) {
    struct Case {
        int control; // 0: the date edit
        QChar key;
        bool accepted;
    };
    // The integer field 38 takes digits and signs only. The fractional field 54 takes the comma
    // and e/E but not '.'. The text field 1 takes anything, and the date edit takes digits and
    // '.'.
    const Case cases[] = {
        {38, u'x', false}, {38, u'5', true},  {38, u'-', true},  {38, u'+', true},
        {38, u',', false}, {38, u'e', false}, {38, u' ', false}, {54, u',', true},
        {54, u'e', true},  {54, u'E', true},  {54, u'.', false}, {54, u'x', false},
        {54, u'7', true},  {1, u'x', true},   {1, u';', true},   {160, u'x', false},
        {0, u'1', true},   {0, u'.', true},   {0, u'x', false},
    };
    for (const Case &c : cases) {
        TDBEdit *field =
            c.control ? control(edit(c.control)) : control(QStringLiteral("JvDBDateEdit1"));
        SCOPED_TRACE(field->objectName().toStdString() + " " + QString(c.key).toStdString());
        focus(field);
        const QString before = field->text();
        // Moves the cursor to the end without selecting, so the key appends instead of replacing
        // the text.
        field->end(false);
        QTest::keyClicks(field, QString(c.key));
        EXPECT_EQ(field->text(), c.accepted ? before + c.key : before);
        // Esc must bring the text back even after an accepted key.
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_EQ(field->text(), before);
    }
}

TEST_F(FieldTest, ARefusedKeyDoesNotStartEditing) {
    TDBEdit *hekt = control(edit(38));
    focus(hekt);
    // A refused key does not enter editing, so the row stays in Browse and the text is untouched.
    QTest::keyClicks(hekt, QStringLiteral("x"));
    EXPECT_EQ(q().state(), DataSetState::Browse);
    EXPECT_EQ(hekt->text(), QStringLiteral("3"));
}

TEST_F(FieldTest, EscPutsTheStoredValueBackAndSelectsIt) {
    TDBEdit *hekt = control(edit(38));
    focus(hekt);
    typeInto(hekt, QStringLiteral("99"));
    QTest::keyClick(hekt, Qt::Key_Escape);
    EXPECT_EQ(hekt->text(), QStringLiteral("3"));
    // After Esc, the restored text is selected, so typing again replaces it.
    EXPECT_EQ(hekt->selectedText(), QStringLiteral("3"));
    QTest::keyClick(hekt, Qt::Key_Tab);
    EXPECT_EQ(column("prod01_hekt").asInteger(), 3);
}

TEST_F(FieldTest, ReadOnlyFieldsRefuseEveryChange) {
    // Neither typing nor Backspace changes these fields, and none of them puts the row into
    // editing.
    for (int n : {5, 6, 15, 57, 167, 172}) {
        TDBEdit *field = control(edit(n));
        SCOPED_TRACE(n);
        const QString before = field->text();
        focus(field);
        QTest::keyClicks(field, QStringLiteral("12"));
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), before);
    }
    EXPECT_EQ(q().state(), DataSetState::Browse);
    // "123" was not set by SetUp, so it is the opened row's value and remains unchanged.
    EXPECT_EQ(column("ico").asString(), QStringLiteral("123"));
}

TEST_F(FieldTest, NumberFieldsAreRightAlignedWhileNotFocused) {
    TDBEdit *hekt = control(edit(38));
    TDBEdit *name = control(edit(1));
    // A number field is right-aligned until it takes the focus, then left-aligned while it is
    // edited. A text field stays left-aligned throughout.
    focus(name);
    EXPECT_TRUE(hekt->alignment() & Qt::AlignRight);
    EXPECT_TRUE(name->alignment() & Qt::AlignLeft);
    focus(hekt);
    EXPECT_TRUE(hekt->alignment() & Qt::AlignLeft);
    focus(name);
    EXPECT_TRUE(name->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(hekt->alignment() & Qt::AlignRight);
}

TEST_F(FieldTest, FractionsUseTheDecimalComma) {
    // The comma is read as the decimal separator: "2,5" is stored as 2.5 and shown again with a
    // comma.
    typeAndLeave(control(edit(54)), QStringLiteral("2,5"));
    EXPECT_DOUBLE_EQ(column("prod01_nahe").asFloat(), 2.5);
    EXPECT_EQ(control(edit(54))->text(), QStringLiteral("2,5"));
    // 3 × 2.5 = 7.5 comes out as 7 in the integer column.
    EXPECT_EQ(column("prod01_celk").asInteger(), 7);
}

TEST_F(FieldTest, TheFieldsFollowTheRow) {
    TDBEdit *zavazky = control(edit(166));
    EXPECT_EQ(zavazky->text(), QStringLiteral("5"));
    // Writing the column directly updates the field's text, and closing the query empties it.
    q().edit();
    column("zavazky").setAsInteger(77);
    EXPECT_EQ(zavazky->text(), QStringLiteral("77"));
    q().close();
    EXPECT_EQ(zavazky->text(), QString());
}

TEST_F(FieldTest, LosingTheWindowToADialogStoresNothing) {
    TDBEdit *hekt = control(edit(38));
    focus(hekt);
    typeInto(hekt, QStringLiteral("55"));
    // Answers the pozor dialog, which takes the focus away from the field.
    DialogAnswerer answers({1});
    form().pozor->ShowModal();
    EXPECT_EQ(answers.texts.size(), 1);
    // Losing the window to a dialog is not leaving the field: the column keeps 3, the typed text
    // stays, and no handler ran.
    EXPECT_EQ(column("prod01_hekt").asInteger(), 3);
    EXPECT_EQ(hekt->text(), QStringLiteral("55"));
    EXPECT_TRUE(column("prod01_celk").isNull());
}

TEST_F(FieldTest, WithoutAnOpenRowFieldsAreEmptyAndTypingDoesNothing) {
    q().close();
    TDBEdit *hekt = control(edit(38));
    // An answerer with no answers: any box that appears would be recorded in `texts`.
    DialogAnswerer none({});
    focus(hekt);
    // With no open row, no key is accepted, not even the digit.
    QTest::keyClicks(hekt, QStringLiteral("5x"));
    EXPECT_EQ(hekt->text(), QString());
    QTest::keyClick(hekt, Qt::Key_Tab);
    auto *memo = control<TDBMemo>(QStringLiteral("suiDBMemo1"));
    focus(memo);
    QTest::keyClicks(memo, QStringLiteral("abc"));
    EXPECT_EQ(memo->toPlainText(), QString());
    QTest::keyClick(memo, Qt::Key_Tab);
    QTest::mouseDClick(control(edit(151)), Qt::LeftButton);
    EXPECT_EQ(none.texts, QStringList()) << "no handler runs without a row";
    EXPECT_FALSE(q().active());
}

TEST_F(FieldTest, NotesAreStoredWhenLeftWithWindowsLineBreaks) {
    auto *memo = control<TDBMemo>(QStringLiteral("suiDBMemo1"));
    focus(memo);
    QTest::keyClicks(memo, QStringLiteral("prvni"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("druha"));
    EXPECT_TRUE(column("pozn_zajisteni").isNull());
    QTest::keyClick(memo, Qt::Key_Tab);
    // The line break typed as \n is stored as \r\n, while the widget still shows \n.
    EXPECT_EQ(column("pozn_zajisteni").asString(), QStringLiteral("prvni\r\ndruha"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("prvni\ndruha"));
    // Esc in a note puts the stored text back.
    focus(memo);
    QTest::keyClicks(memo, QStringLiteral("xyz"));
    // Esc puts back the stored note, dropping the typed "xyz".
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("prvni\ndruha"));
}

TEST_F(FieldTest, TheDateIsTypedClearedAndChecked) {
    auto *date = control<TDBDateEdit>(QStringLiteral("JvDBDateEdit1"));
    // The date is typed as day.month.year without leading zeros.
    typeAndLeave(date, QStringLiteral("1.4.2017"));
    EXPECT_EQ(column("priznani").asDate(), QDate(2017, 4, 1));
    typeAndLeave(date, QString());
    EXPECT_TRUE(column("priznani").isNull());
    EXPECT_EQ(date->text(), QString());
    DialogAnswerer answers({1});
    // Day 32 and month 13 are invalid, so the box appears, the focus stays, and the column stays
    // null from the emptying just before.
    typeAndLeave(date, QStringLiteral("32.13.2017"));
    EXPECT_EQ(answers.texts,
              QStringList{QStringLiteral(
                  "Do pole „Kredit – Datum přiznání kreditu“ patří datum ve tvaru den.měsíc.rok "
                  "(např. 15.3.2017), „32.13.2017“ platné datum není. Opravte ho, pole vymažte, "
                  "nebo klávesou Esc vraťte předchozí.")});
    EXPECT_EQ(focusAfterDialog(), QStringLiteral("JvDBDateEdit1"));
    EXPECT_TRUE(column("priznani").isNull());
}

TEST_F(FieldTest, TheCalendarMarksWeekendsAndSetsTheDate) {
    auto *date = control<TDBDateEdit>(QStringLiteral("JvDBDateEdit1"));
    // Another field holds the focus first, so the date edit is entered through the calendar
    // button.
    focus(control(edit(173)));
    QString title;
    bool weekendMarked = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<CalendarDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        QCalendarWidget *c = dialog->calendar();
        // The weekend counts as marked only if both Saturday and Sunday have a different
        // foreground from Monday.
        weekendMarked = c->weekdayTextFormat(Qt::Saturday).foreground() !=
                            c->weekdayTextFormat(Qt::Monday).foreground() &&
                        c->weekdayTextFormat(Qt::Sunday).foreground() !=
                            c->weekdayTextFormat(Qt::Monday).foreground();
        c->setSelectedDate(QDate(2017, 5, 12));
        dialog->accept();
    });
    QTest::mouseClick(date->calendarButton(), Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Datum přiznání kreditu"));
    EXPECT_TRUE(weekendMarked);
    // The chosen date is shown without leading zeros, but it is stored only when the field is left
    // with Tab.
    EXPECT_EQ(date->text(), QStringLiteral("12.5.2017"));
    EXPECT_EQ(focusAfterDialog(), QStringLiteral("JvDBDateEdit1"));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(column("priznani").asDate(), QDate(2017, 5, 12));
}

TEST_F(FieldTest, YearTabsCallTheHandlerOnlyOnARealChange) {
    QTabBar *roky = form().roky;
    // Tab 1 is 2017; the checks below expect the index to come back to 1.
    ASSERT_EQ(roky->tabText(roky->currentIndex()), QStringLiteral("2017"));
    // Clears the recorded statements, so that any statement run from here on shows that a handler
    // ran.
    fx->statements.clear();
    // Clicking the current tab, and the calls with 7 and -1, must run no statement and leave the
    // index at 1.
    QTest::mouseClick(roky, Qt::LeftButton, {}, roky->tabRect(roky->currentIndex()).center());
    roky->setCurrentIndex(7);
    roky->setCurrentIndex(-1);
    EXPECT_EQ(fx->statements, QStringList()) << "no handler ran";
    EXPECT_EQ(roky->currentIndex(), 1);
    // A real change opens the year; declining to generate it returns to 2017.
    DialogAnswerer answers({2});
    QTest::mouseClick(roky, Qt::LeftButton, {}, roky->tabRect(2).center());
    EXPECT_FALSE(fx->statements.isEmpty());
    EXPECT_EQ(answers.texts.size(), 1);
    EXPECT_EQ(roky->currentIndex(), 1);
}

TEST_F(FieldTest, AClickOnAYearTabLeavesTheFieldFirst) {
    TDBEdit *zavazky = control(edit(166));
    focus(zavazky);
    typeInto(zavazky, QStringLiteral("44"));
    // The first box, the unsaved-changes warning, is answered 2 ("zpět"). A second 2 is available
    // in case another box follows.
    DialogAnswerer answers({2, 2});
    QTest::mouseClick(form().roky, Qt::LeftButton, {}, form().roky->tabRect(2).center());
    // The tab click first leaves the field, which stores 44 and runs its handler before the year
    // change is asked about.
    EXPECT_EQ(column("zavazky").asInteger(), 44);
    EXPECT_EQ(column("pohledavky").asInteger(), 44 + 0) << "its handler ran";
    ASSERT_FALSE(answers.texts.isEmpty());
    EXPECT_EQ(answers.texts.first(), QStringLiteral("POZOR - zjištěny neuložené změny!"));
    EXPECT_EQ(form().roky->currentIndex(), 1) << "zpět keeps the year";
}

TEST_F(FieldTest, SwitchingThePageWithATextTheColumnCannotHoldComesBackToIt) {
    TDBEdit *hekt = control(edit(38));
    focus(hekt);
    typeInto(hekt, QStringLiteral("1-2"));
    // The two answers allow for a second box, but only one must appear.
    DialogAnswerer answers({1, 1});
    QTabBar *pageTabs = form().suiPageControl1->tabBar();
    QTest::mouseClick(pageTabs, Qt::LeftButton, {}, pageTabs->tabRect(0).center());
    // The return to the field's page (index 2) is waited for, not assumed to be immediate.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form().suiPageControl1->currentIndex() == 2; }))
        << "the field's page comes back";
    ASSERT_EQ(answers.texts.size(), 1) << "reported once";
    EXPECT_TRUE(answers.texts.at(0).endsWith(
        QStringLiteral("\n'1-2' is not a valid integer value for field 'prod01_hekt'")));
    EXPECT_EQ(focusAfterDialog(), QStringLiteral("suiDBEdit38"));
    // The bad text stays in the field, and the column keeps the stored 3.
    EXPECT_EQ(hekt->text(), QStringLiteral("1-2"));
    EXPECT_EQ(column("prod01_hekt").asInteger(), 3);
}

TEST_F(FieldTest, SwitchingThePageLeavesTheFieldAndFocusesTheNewPage) {
    TDBEdit *hekt = control(edit(38));
    focus(hekt);
    typeInto(hekt, QStringLiteral("5"));
    QTabBar *pageTabs = form().suiPageControl1->tabBar();
    QTest::mouseClick(pageTabs, Qt::LeftButton, {}, pageTabs->tabRect(3).center());
    EXPECT_EQ(column("prod01_hekt").asInteger(), 5);
    // 10 = area 5 × yield 2: switching the page stored the value and ran the handler.
    EXPECT_EQ(column("prod01_celk").asInteger(), 10);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The focus moves into the newly shown page.
    EXPECT_TRUE(form().suiPageControl1->widget(3)->isAncestorOf(focused))
        << focusName().toStdString();
}

namespace {

// A table whose columns differ from the program's schema: the fields
// follow the server's definitions.
class LimitTest : public WindowTest {
protected:
    // Types text that QTest's key tables do not know (Czech letters).
    static void typeText(QWidget *w, const QString &text) {
        // Each character is sent with Key_unknown and the character as the event text, so the
        // field inserts letters that QTest cannot type.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
    void SetUp() override {
        WindowTest::SetUp();
        // Alters the table: the name gets 10 characters, prod02's yield becomes a double, and the
        // note gets 12 characters.
        open(QString(), QString(),
             QStringLiteral("modify nazevpodni varchar(10), modify prod02_nahe double, "
                            "modify pozn_zajisteni varchar(12)"));
    }
};

} // namespace

TEST_F(LimitTest, TypingStopsWhereTheColumnEnds) {
    struct Case {
        const char *control, *column;
        QString typed, shown, stored; // stored: "" when as shown
    };
    // The name keeps its first 10 characters, including the space. prod01's yield keeps two
    // decimals, and "0,5e1" is shown as typed but stored as 5. prod02's double yield keeps 5,125.
    const Case cases[] = {
        {"suiDBEdit1", "nazevpodni", QStringLiteral("Žluťoučký kůň"), QStringLiteral("Žluťoučký "),
         QString()},
        {"suiDBEdit54", "prod01_nahe", QStringLiteral("5,125"), QStringLiteral("5,12"),
         QStringLiteral("5,12")},
        {"suiDBEdit54", "prod01_nahe", QStringLiteral("0,5e1"), QStringLiteral("0,5e1"),
         QStringLiteral("5")},
        {"suiDBEdit55", "prod02_nahe", QStringLiteral("5,125"), QStringLiteral("5,125"),
         QStringLiteral("5,125")},
        {"suiDBEdit1", "nazevpodni", QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.typed.toStdString());
        TDBEdit *field = control(QString::fromLatin1(c.control));
        focus(field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        typeText(field, c.typed);
        EXPECT_EQ(field->text(), c.shown);
        DialogAnswerer none({});
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(none.texts, QStringList());
        // An empty `stored` means that the column holds exactly the shown text.
        EXPECT_EQ(column(c.column).asString(), c.stored.isEmpty() ? c.shown : c.stored);
        EXPECT_EQ(column(c.column).isNull(), c.typed.isEmpty()) << "an emptied field stores NULL";
    }
    // The memo: a line break takes two characters of the column.
    auto *memo = control<QPlainTextEdit>(QStringLiteral("suiDBMemo1"));
    focus(memo);
    QTest::keyClicks(memo, QStringLiteral("abcdefghi"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("jkl"));
    // 9 letters plus a line break counted as 2 make 11, so only "j" of "jkl" fits into the 12.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("abcdefghi\nj"));
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(column("pozn_zajisteni").asString(), QStringLiteral("abcdefghi\r\nj"));
    // Emptied, the memo stores NULL as well.
    focus(memo);
    // Everything is selected and deleted, which leaves the memo empty.
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(column("pozn_zajisteni").isNull());
}

TEST_F(LimitTest, APastedTextTheColumnCannotHoldIsReportedAndTheFocusStays) {
    struct Case {
        const char *control, *column;
        QString pasted;
        const char *message;
    };
    const Case cases[] = {
        {"suiDBEdit1", "nazevpodni", QStringLiteral("0123456789x"),
         "Text pole „Firma – Název firmy“ je příliš dlouhý: má 11 znaků, pole jich pojme nejvýše "
         "10. Text zkraťte, nebo klávesou Esc vraťte předchozí."},
        {"suiDBEdit54", "prod01_nahe", QStringLiteral("5,125"),
         "Pole „Produkce – Pšenice ozimá – Výnos t/ha“ uchová desetinných míst nejvýše 2, „5,125“ "
         "jich má víc. Opravte hodnotu, nebo klávesou Esc vraťte předchozí."},
        // A long paste is quoted shortened: the box shows the field and
        // the reason, not the paste.
        {"suiDBEdit38", "prod01_hekt", QString(30000, u'7'),
         "Do pole „Produkce – Pšenice ozimá – Plocha ha“ patří celé číslo, "
         "„77777777777777777777777777777777777777777777777777777777777…“ jím není. Opravte "
         "hodnotu (jen číslice, nejvýš se znaménkem na začátku), nebo klávesou Esc vraťte "
         "předchozí.\n'77777777777777777777777777777777777777777777777777777777777…' is not a "
         "valid integer value for field 'prod01_hekt'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control);
        TDBEdit *field = control(QString::fromLatin1(c.control));
        focus(field);
        const QString before = column(c.column).asString();
        // Ctrl+A followed by Ctrl+V replaces the whole text with the clipboard's.
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        // A paste bypasses the limits that typing keeps: the whole pasted text is shown, and it is
        // checked only when the field is left.
        EXPECT_EQ(field->text(), c.pasted);
        DialogAnswerer answers({1});
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(focusAfterDialog(), field->objectName());
        // After the box, the column still holds its value from before the paste.
        EXPECT_EQ(column(c.column).asString(), before);
        // Esc restores the stored value before the next case.
        QTest::keyClick(field, Qt::Key_Escape);
    }
}
