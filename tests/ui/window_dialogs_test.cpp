// The message dialog (results, keys, layout) and the error box through
// which every handler's error reaches the user.
#include "common/error.h"
#include "tests/support/dialogs.h"
#include "tests/ui/window_fixture.h"
#include "ui/guard.h"
#include "ui/messagedialog.h"
#include "ui/stopmessage.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::test;

namespace {

// Builds a heap dialog with two buttons and a warning icon; the caller owns it and deletes it. The
// texts set here are the ones the Layout test expects to see on the shown widgets.
TMessageDialog *makeDialog(QWidget *owner = nullptr) {
    auto *d = new TMessageDialog(owner);
    d->Caption = QStringLiteral("Varnok05 - kredity");
    d->Text = QStringLiteral("POZOR - zjištěny neuložené změny!");
    d->Button1Caption = QStringLiteral("pokračovat");
    d->Button2Caption = QStringLiteral("zpět");
    d->IconType = TMessageDialog::Icon::Warning;
    return d;
}

// Shows the dialog modally and does `act` to it once it is up.
int showAndDo(TMessageDialog *d, std::function<void(TMessageDialog *)> act) {
    // The zero-delay timer is queued before ShowModal starts, so it fires inside the dialog's own
    // modal loop once the dialog is up. It looks the dialog up through active() rather than using
    // `d`, so the nested test can show that active() reports the innermost dialog. The ASSERT only
    // leaves this lambda, not the test.
    QTimer::singleShot(0, [act] {
        TMessageDialog *shown = TMessageDialog::active();
        ASSERT_NE(shown, nullptr);
        act(shown);
    });
    // `act` must close the dialog, or this call never returns. The result is the number of the
    // answering button: 1 or 2.
    return d->ShowModal();
}

} // namespace

TEST(MessageDialog, ResultOfEachWayOfAnswering) {
    struct Case {
        const char *what;
        std::function<void(TMessageDialog *)> act;
        int result;
    };
    const Case cases[] = {
        {"button 1", [](TMessageDialog *d) { QTest::mouseClick(d->button(1), Qt::LeftButton); }, 1},
        {"button 2", [](TMessageDialog *d) { QTest::mouseClick(d->button(2), Qt::LeftButton); }, 2},
        {"Enter", [](TMessageDialog *d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); }, 1},
        {"Esc", [](TMessageDialog *d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); }, 2},
        {"closing", [](TMessageDialog *d) { d->close(); }, 2},
        {"press(1)", [](TMessageDialog *d) { d->press(1); }, 1},
        {"press(2)", [](TMessageDialog *d) { d->press(2); }, 2},
    };
    // One dialog serves every case, so it must be possible to show it again after it has been
    // closed.
    std::unique_ptr<TMessageDialog> d(makeDialog());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(showAndDo(d.get(), c.act), c.result);
        // Once closed, the dialog is no longer reported as active, so the next case's timer finds
        // the newly shown dialog.
        EXPECT_EQ(TMessageDialog::active(), nullptr);
    }
    // A dialog with one button: Esc still gives 2.
    d->ButtonCount = 1;
    // With ButtonCount 1, button 2 is hidden, but Esc still answers 2. Enter still gives 1.
    EXPECT_EQ(
        showAndDo(d.get(),
                  [](TMessageDialog *s) { QTest::keyClick(s->focusWidget(), Qt::Key_Escape); }),
        2);
    EXPECT_EQ(
        showAndDo(d.get(),
                  [](TMessageDialog *s) { QTest::keyClick(s->focusWidget(), Qt::Key_Return); }),
        1);
}

TEST(MessageDialog, Layout) {
    std::unique_ptr<TMessageDialog> d(makeDialog());
    bool checked = false;
    // The checks run while the dialog is shown, because positions and focus exist only then.
    // `checked` proves the lambda ran at all.
    showAndDo(d.get(), [&](TMessageDialog *s) {
        checked = true;
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Varnok05 - kredity"));
        EXPECT_EQ(s->shownText(), QStringLiteral("POZOR - zjištěny neuložené změny!"));
        QPushButton *b1 = s->button(1);
        QPushButton *b2 = s->button(2);
        EXPECT_EQ(b1->text(), QStringLiteral("pokračovat"));
        EXPECT_EQ(b2->text(), QStringLiteral("zpět"));
        EXPECT_TRUE(b1->isVisible() && b2->isVisible());
        // The right edge of button 1 must be strictly left of button 2's left edge, so the buttons
        // do not overlap.
        EXPECT_LT(b1->x() + b1->width(), b2->x()) << "button 1 left of button 2";
        EXPECT_TRUE(b1->isDefault());
        EXPECT_EQ(s->focusWidget(), b1);
        EXPECT_EQ(b1->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(b2->cursor().shape(), Qt::PointingHandCursor);
        auto *icon = s->findChild<QLabel *>(QStringLiteral("icon"));
        auto *text = s->findChild<QLabel *>(QStringLiteral("text"));
        ASSERT_TRUE(icon && text);
        EXPECT_TRUE(icon->isVisible());
        EXPECT_FALSE(icon->pixmap().isNull());
        EXPECT_LT(icon->x() + icon->width(), text->x()) << "icon at the left";
        const int below = std::max(icon->y() + icon->height(), text->y() + text->height());
        EXPECT_GE(b1->y(), below) << "buttons below the icon and the text";
        // "Right-aligned" means the right edge of button 2 lies within 30 px of the dialog's right
        // edge.
        EXPECT_GT(b2->x() + b2->width(), s->width() - 30) << "buttons right-aligned";
        const QRect screen = s->screen()->availableGeometry();
        // A Manhattan distance of at most 2 px allows for rounding when halving odd sizes.
        EXPECT_LE((s->geometry().center() - screen.center()).manhattanLength(), 2)
            << "centred on the screen";
        // Pressing a button ends the modal loop, so showAndDo can return and `checked` gets read.
        s->press(2);
    });
    EXPECT_TRUE(checked);

    // The properties are changed after the first show, and the second show must reflect them. This
    // means they are applied at each ShowModal, not only once.
    d->IconType = TMessageDialog::Icon::None;
    d->ButtonCount = 1;
    d->Button1Caption = QStringLiteral("OK");
    showAndDo(d.get(), [](TMessageDialog *s) {
        // The icon label is dereferenced directly: it still exists with Icon::None, it is only
        // hidden.
        EXPECT_FALSE(s->findChild<QLabel *>(QStringLiteral("icon"))->isVisible());
        EXPECT_FALSE(s->button(2)->isVisible());
        EXPECT_EQ(s->button(1)->text(), QStringLiteral("OK"));
        s->press(1);
    });
}

TEST(MessageDialog, NestedDialogsAreActiveInnermostFirst) {
    std::unique_ptr<TMessageDialog> outer(makeDialog());
    std::unique_ptr<TMessageDialog> inner(makeDialog());
    inner->Text = QStringLiteral("inner");
    int innerResult = 0;
    // The inner ShowModal runs a second modal loop inside the outer one's timer callback. active()
    // must give the inner dialog while it is up and the outer one again once it has closed.
    const int outerResult = showAndDo(outer.get(), [&](TMessageDialog *s) {
        EXPECT_EQ(s, outer.get());
        innerResult = showAndDo(inner.get(), [&](TMessageDialog *i) {
            EXPECT_EQ(i, inner.get());
            i->press(1);
        });
        EXPECT_EQ(TMessageDialog::active(), outer.get());
        s->press(2);
    });
    EXPECT_EQ(innerResult, 1);
    EXPECT_EQ(outerResult, 2);
}

// guarded() runs the handler and turns what it throws into the error box. An Error or a
// std::exception shows its message under the caption "Varnok05", while an Abort and a normal
// return show nothing.
TEST(ErrorBox, HandlerErrorsAreShownAndAnAbortIsSilent) {
    struct Case {
        const char *what;
        std::function<void()> handler;
        QStringList shown;
    };
    const Case cases[] = {
        {"error",
         [] { throw Error(QStringLiteral("SQL chyba: spojení ztraceno")); },
         {QStringLiteral("SQL chyba: spojení ztraceno")}},
        {"std::exception",
         [] { throw std::runtime_error("bad thing"); },
         {QStringLiteral("bad thing")}},
        {"abort", [] { throw Abort(); }, {}},
        {"nothing", [] {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new answerer for each case keeps `texts` and `captions` limited to that case's box.
        // The 1 it holds answers the box's only button.
        DialogAnswerer answers({1});
        guarded(c.handler);
        EXPECT_EQ(answers.texts, c.shown);
        EXPECT_EQ(answers.captions,
                  c.shown.isEmpty() ? QStringList() : QStringList{QStringLiteral("Varnok05")});
    }
}

TEST(ErrorBox, HasTheStopIconAndOneButton) {
    bool checked = false;
    // showErrorBox blocks in its modal loop, so the checks are queued before the call and run once
    // the box is shown.
    QTimer::singleShot(0, [&] {
        TMessageDialog *d = TMessageDialog::active();
        ASSERT_NE(d, nullptr);
        checked = true;
        EXPECT_EQ(d->IconType, TMessageDialog::Icon::Stop);
        EXPECT_EQ(d->ButtonCount, 1);
        EXPECT_EQ(d->button(1)->text(), QStringLiteral("OK"));
        EXPECT_FALSE(d->button(2)->isVisible());
        d->press(1);
    });
    showErrorBox(QStringLiteral("'1-2' is not a valid integer value for field 'prod01_hekt'"));
    EXPECT_TRUE(checked);
}

namespace {

// Keys typed into whatever has the focus in the shown dialog.
void typeKeys(TMessageDialog *d, const QList<Qt::Key> &keys) {
    // Each key goes to whatever holds the focus at that moment; while nothing inside has the
    // focus, it goes to the dialog itself. The loop stops as soon as a key has closed the dialog,
    // so the remaining keys cannot reach the main window.
    for (Qt::Key key : keys) {
        QWidget *target = d->focusWidget() ? d->focusWidget() : d;
        QTest::keyClick(target, key);
        if (!d->isVisible())
            return;
    }
}

// An empty subclass, so that TEST_F gets the window fixture and its open().
class WindowDialogTest : public WindowTest {};

} // namespace

// Tab and the arrow keys move the focus between the two buttons, and Enter, keypad Enter or Space
// presses the focused button. For example, "Tab, Enter" moves to button 2 and gives 2, while "Tab,
// Tab, Enter" wraps back to button 1. The one-button stop message gives 1 for every movement, and
// Esc gives 2 on every dialog.
TEST_F(WindowDialogTest, KeysChooseTheFocusedButtonOfEveryDialog) {
    open();
    struct Keys {
        const char *what;
        QList<Qt::Key> keys;
        int twoButtons, oneButton; // the result
    };
    const Keys keyCases[] = {
        {"Enter at once", {Qt::Key_Return}, 1, 1},
        {"keypad Enter", {Qt::Key_Enter}, 1, 1},
        {"Space at once", {Qt::Key_Space}, 1, 1},
        {"Tab, Enter", {Qt::Key_Tab, Qt::Key_Return}, 2, 1},
        {"Tab, Space", {Qt::Key_Tab, Qt::Key_Space}, 2, 1},
        {"Tab, Tab, Enter", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, 1, 1},
        {"Right, Enter", {Qt::Key_Right, Qt::Key_Return}, 2, 1},
        {"Down, Enter", {Qt::Key_Down, Qt::Key_Return}, 2, 1},
        {"Right, Left, Enter", {Qt::Key_Right, Qt::Key_Left, Qt::Key_Return}, 1, 1},
        {"Down, Up, Enter", {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, 1, 1},
        {"Esc", {Qt::Key_Escape}, 2, 2},
        {"Tab, Esc", {Qt::Key_Tab, Qt::Key_Escape}, 2, 2},
    };
    struct Dialog {
        const char *name;
        std::function<int()> show; // shows the dialog, returns its result
        bool twoButtons;
    };
    const Dialog dialogs[] = {
        {"pozor", [&] { return form().pozor->ShowModal(); }, true},
        {"ulozit", [&] { return form().ulozit->ShowModal(); }, true},
        {"opravdu", [&] { return form().opravdu->ShowModal(); }, true},
        {"stop message",
         [&] {
             // The stop message is shown with the window as its owner, unlike the unowned error
             // box above.
             return showStopMessage(&form(),
                                    QStringLiteral("Není vyplněno datum přiznání kreditu!"));
         },
         false},
    };
    for (const Dialog &d : dialogs) {
        for (const Keys &k : keyCases) {
            SCOPED_TRACE(std::string(d.name) + ": " + k.what);
            int result = 0;
            bool firstFocused = false;
            QTimer::singleShot(0, [&] {
                TMessageDialog *shown = TMessageDialog::active();
                ASSERT_NE(shown, nullptr);
                // Activates the dialog so that the typed keys are handled as in a window the user
                // has in front.
                QApplication::setActiveWindow(shown);
                // Read before any key moves the focus: button 1 must be focused at opening.
                firstFocused = shown->focusWidget() == shown->button(1);
                typeKeys(shown, k.keys);
                // If the keys left the dialog open, -1 records the failure, and press(2) closes it
                // so that d.show() returns and the loop can go on.
                if (shown->isVisible()) {
                    result = -1;
                    shown->press(2); // left open by the keys: a failure below
                }
            });
            const int shownResult = d.show();
            EXPECT_TRUE(firstFocused) << "button 1 has the focus at opening";
            EXPECT_NE(result, -1) << "the keys left the dialog open";
            EXPECT_EQ(shownResult, d.twoButtons ? k.twoButtons : k.oneButton);
        }
    }
}
