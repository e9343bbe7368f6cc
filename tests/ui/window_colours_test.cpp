// The colours the window and its dialogs really draw, read from a picture
// of the shown window at points taken from the widgets' own geometry: a
// palette or style change that paints something else fails here even when
// every palette value still looks right. Built twice: on the offscreen
// platform and on the X server test.sh starts (VARNOK05_TEST_DISPLAY).
#include "tests/support/picture.h"
#include "tests/ui/window_fixture.h"
#include "ui/calendardialog.h"
#include "ui/dbdateedit.h"
#include "ui/messagedialog.h"
#include "ui/pagetables.h"
#include "ui/stopmessage.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

using namespace varnok;
using namespace varnok::test;

namespace {

const QColor kBackground(208, 218, 249);
const QColor kCaption(16, 50, 150);
const QColor kTitle(0, 0, 128);
const QColor kReadOnlyBase(0xee, 0xf1, 0xfb);
const QColor kFieldBorder(0x7f, 0x9d, 0xb9);

// The calendar and label checks of a dialog's background and text.
void expectDialogLook(QWidget *dialog, const char *what) {
    const Picture shot(dialog);
    EXPECT_COLOUR(shot.own(dialog), kBackground, what << ": background");
    for (QLabel *l : dialog->findChildren<QLabel *>(QStringLiteral("text"))) {
        EXPECT_COLOUR(shot.commonest(l), kBackground, what << ": text background");
        EXPECT_TRUE(inkOf(shot.darkest(l), kCaption, kBackground)) << what << ": text";
    }
}

bool onX11Only() {
#ifdef VARNOK_COLOURS_ON_X11
    return true;
#else
    return false;
#endif
}

class ColoursTest : public WindowTest {
protected:
    void SetUp() override {
        if (onX11Only() && QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "no X server (VARNOK05_TEST_DISPLAY)";
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        open();
    }
    QWidget *page(const char *name) { return control<QWidget>(QString::fromLatin1(name)); }
    void showPage(QWidget *p) {
        form().suiPageControl1->setCurrentWidget(p);
        QApplication::processEvents();
    }
};

TEST_F(ColoursTest, EveryPageIsLightBlueAroundItsControls) {
    for (const char *sheet : {"suiTabSheet1", "suiTabSheet2", "suiTabSheet3", "suiTabSheet4"}) {
        QWidget *p = page(sheet);
        showPage(p);
        const Picture shot(&form());
        EXPECT_COLOUR(shot.own(p), kBackground, sheet << ": page");
        // Inside each group box, between and around its controls.
        for (QGroupBox *box : p->findChildren<QGroupBox *>()) {
            const QRect inside = box->contentsRect().adjusted(2, 2, -2, -2);
            EXPECT_COLOUR(shot.own(box, inside), kBackground,
                          sheet << ": inside " << box->objectName().toStdString());
            // The caption: dark blue on the page's blue.
            const QRect strip(0, 0, box->width() / 2, 16);
            EXPECT_COLOUR(shot.commonest(box, strip), kBackground,
                          sheet << ": caption of " << box->objectName().toStdString());
            EXPECT_TRUE(inkOf(shot.darkest(box, strip), kCaption, kBackground))
                << sheet << ": caption of " << box->objectName().toStdString();
        }
        // Column headers and the totals row lie on the page's blue too;
        // the scroll box's own area between the rows as well.
        for (QWidget *w : p->findChildren<QWidget *>()) {
            const bool plain = w->metaObject() == &QWidget::staticMetaObject;
            if (!plain || !w->isVisible() || w->objectName().startsWith(u"qt_"))
                continue;
            if (const std::optional<QPoint> at = shot.ownPoint(w)) {
                EXPECT_COLOUR(shot.at(w, *at), kBackground,
                              sheet << ": free area of " << w->objectName().toStdString() << " in "
                                    << w->parentWidget()->objectName().toStdString());
            }
        }
    }
}

TEST_F(ColoursTest, TheCompanyPageIsBlueBetweenItsGroupBoxes) {
    QWidget *p = page("suiTabSheet1");
    showPage(p);
    const Picture shot(&form());
    auto *upper = control<QGroupBox>(QStringLiteral("suiGroupBox1"));
    auto *lower = control<QGroupBox>(QStringLiteral("suiGroupBox2"));
    ASSERT_LT(upper->geometry().bottom() + 1, lower->y());
    const QRect gap(upper->x(), upper->geometry().bottom() + 1, upper->width(),
                    lower->y() - upper->geometry().bottom() - 1);
    EXPECT_COLOUR(shot.own(p, gap), kBackground, "between the group boxes");
    EXPECT_COLOUR(shot.commonest(p, gap), kBackground, "between the group boxes");
}

TEST_F(ColoursTest, LabelsFieldsBandsAndTheTitlePanel) {
    QWidget *production = page("suiTabSheet3");
    showPage(production);
    const pages::Grid &grid = pages::productionGrid();
    const auto named = [&](const char *name) {
        auto *w = production->findChild<QWidget *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    };
    const Picture shot(&form());
    // An odd row's label on its white band, an even row's on the blue.
    QWidget *onBand = named(grid.rows[0].label.name);
    EXPECT_COLOUR(shot.commonest(onBand), QColor(Qt::white), "label of row 1");
    EXPECT_TRUE(inkOf(shot.darkest(onBand), kCaption, Qt::white)) << "label of row 1";
    QWidget *onBlue = named(grid.rows[1].label.name);
    EXPECT_COLOUR(shot.commonest(onBlue), kBackground, "label of row 2");
    EXPECT_TRUE(inkOf(shot.darkest(onBlue), kCaption, kBackground)) << "label of row 2";
    QWidget *band = named("rowBand");
    EXPECT_COLOUR(shot.own(band), QColor(Qt::white), "row band");
    // A column header and the totals label.
    QWidget *header = named(grid.columns[0].header.name);
    EXPECT_COLOUR(shot.commonest(header), kBackground, "column header");
    EXPECT_TRUE(inkOf(shot.darkest(header), kCaption, kBackground)) << "column header";
    QWidget *totals = named(grid.totalsLabel.name);
    EXPECT_COLOUR(shot.commonest(totals), kBackground, "totals label");
    EXPECT_TRUE(inkOf(shot.darkest(totals), kCaption, kBackground)) << "totals label";

    // Inside the one-pixel border: white for an editable field, shaded
    // for a read-only one.
    QWidget *editable = named(qPrintable(grid.rows[0].cells[0].name));
    EXPECT_COLOUR(shot.at(editable, QPoint(0, editable->height() / 2)), kFieldBorder,
                  "editable field's border");
    EXPECT_COLOUR(shot.at(editable, QPoint(1, 1)), QColor(Qt::white), "editable field");
    QWidget *readOnly = named(qPrintable(grid.totals[0].name));
    EXPECT_COLOUR(shot.at(readOnly, QPoint(1, 1)), kReadOnlyBase, "read-only field");

    // The title panel: navy bold text on the bottom panel's blue.
    QLabel *title = form().suiImagePanel2;
    EXPECT_COLOUR(shot.commonest(title), kBackground, "title panel");
    EXPECT_TRUE(inkOf(shot.darkest(title), kTitle, kBackground)) << "title panel";
    QWidget *panel = control<QWidget>(QStringLiteral("suiImagePanel1"));
    EXPECT_COLOUR(shot.own(panel), kBackground, "bottom panel");
    auto *check = control<QWidget>(QStringLiteral("suiCheckBox1"));
    EXPECT_TRUE(inkOf(shot.darkest(check, QRect(20, 0, check->width() - 20, check->height())),
                      kCaption, kBackground))
        << "check box caption";
}

TEST_F(ColoursTest, MessageDialogsOwnedOrNot) {
    DialogAnswerer answers({2, 1});
    int seen = 0;
    answers.onShown = [&](const QString &) {
        TMessageDialog *d = TMessageDialog::active();
        ++seen;
        expectDialogLook(d, seen == 1 ? "pozor" : "error box without an owner");
    };
    form().pozor->ShowModal();
    showStopMessage(nullptr, QStringLiteral("Chyba"));
    EXPECT_EQ(seen, 2);
}

TEST_F(ColoursTest, CalendarDialog) {
    auto *date = control<TDBDateEdit>(QStringLiteral("JvDBDateEdit1"));
    focus(date);
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<CalendarDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        seen = true;
        expectDialogLook(d, "calendar");
        d->reject();
    });
    poll.start();
    date->calendarButton()->click();
    EXPECT_TRUE(seen);
}

} // namespace
