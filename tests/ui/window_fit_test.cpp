// Every window the program opens fits a 1024 x 768 screen (the entry point
// of message_fit_tests sets it up), and the preview shows the page's
// width when it opens.
#include "chooser/chooserwindow.h"
#include "chooser/launcher.h"
#include "printing/designer/designer.h"
#include "printing/designer/designerwindow.h"
#include "printing/designer/pagesetupdialog.h"
#include "printing/designer/textdialog.h"
#include "printing/exports/maildialog.h"
#include "printing/preview.h"
#include "printing/report.h"
#include "printing/settingsstore.h"
#include "printing/templatexml.h"
#include "tests/printing/samplerow.h"
#include "tests/ui/window_fixture.h"
#include "ui/calendardialog.h"

#include <QDate>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <functional>

using namespace varnok;
using namespace varnok::test;

namespace {

// The window, shown, lies within the screen's available area.
void expectOnScreen(QWidget *w, const char *what) {
    // Shown and exposed first, so the window manager has placed the window and frameGeometry
    // includes its decorations before it is compared.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << what;
    const QRect area = w->screen()->availableGeometry();
    // This is a hard stop: unless the run provides a 1024 x 768 available area, the containment
    // check below would prove nothing.
    ASSERT_EQ(area.size(), QSize(1024, 768)) << "the small screen";
    EXPECT_TRUE(area.contains(w->frameGeometry()))
        << what << ": " << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
        << w->frameGeometry().width() << " x " << w->frameGeometry().height();
}

// The report template is loaded from the source tree, bound to the sample row and prepared, so
// windows built on it have pages to show. row is declared before report, so it is built first and
// outlives the report that holds its address.
struct PrintedReport {
    PrintedReport() {
        EXPECT_TRUE(report.loadFromFile(QStringLiteral(VARNOK_SOURCE_DIR "/resources/zadost.fr3")));
        report.setDataSet(&row);
        EXPECT_TRUE(report.prepareReport());
    }
    report::MemoryDataSet row = sampleRow();
    report::Report report;
};

// The preview on the small screen: within it, and the whole width of the
// page in view, also when the user's last zoom was larger.
TEST(WindowFit, PreviewFitsAndShowsThePageWidth) {
    PrintedReport p;
    // `what == cases[1]` compares pointers. It holds because `what` walks the elements of this
    // same array.
    const char *cases[] = {"no settings", "125 % kept from before", "a large size kept"};
    for (const char *what : cases) {
        SCOPED_TRACE(what);
        {
            // The store's scope ends before the window is built, so the window is constructed
            // after every setting of the case is written.
            report::SettingsStore store(QStringLiteral("Preview"));
            store.setValue(QStringLiteral("Fit"), QStringLiteral("width"));
            // Every case starts from fit-to-width at 874 x 1000. The second case then switches to
            // a 125 percent zoom; the third replaces the size with 1600 x 1200, larger than the
            // screen.
            store.setValue(QStringLiteral("Size"), QSize(874, 1000));
            if (what == cases[1]) {
                store.setValue(QStringLiteral("Fit"), QStringLiteral("percent"));
                store.setValue(QStringLiteral("Zoom"), 125.0);
            }
            if (what == cases[2])
                store.setValue(QStringLiteral("Size"), QSize(1600, 1200));
        }
        printing::PreviewWindow w(p.report);
        expectOnScreen(&w, what);
        // Pending layout and resize events run first, so the page widget and the viewport have
        // their final widths before they are compared.
        QApplication::processEvents();
        auto *scroll = w.findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        ASSERT_TRUE(scroll);
        // A page widget no wider than the viewport means the page's whole width is visible without
        // horizontal scrolling.
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width())
            << "zoom " << w.zoomPercent();
        // This rules out reaching the fit by shrinking the page to a tiny zoom.
        EXPECT_GT(w.zoomPercent(), 50);
    }
}

TEST(WindowFit, DesignerFitsAlsoWithASizeKeptFromALargerScreen) {
    PrintedReport p;
    // The invalid QSize is the first-time pass with no size stored. The second pass stores 1400 x
    // 1000, more than the screen, before the window is built.
    for (QSize kept : {QSize(), QSize(1400, 1000)}) {
        if (kept.isValid())
            report::SettingsStore(QStringLiteral("Designer"))
                .setValue(QStringLiteral("Size"), kept);
        designer::DesignerWindow w(p.report, designer::DesignerOptions());
        expectOnScreen(&w, kept.isValid() ? "size kept" : "first time");
        w.hide();
    }
}

TEST(WindowFit, DialogsFit) {
    PrintedReport p;
    // Factories are used rather than instances, so each dialog is built only on its turn. The page
    // setup lambda captures p by reference to edit the first page of the prepared template.
    const std::vector<std::pair<const char *, std::function<QWidget *()>>> windows{
        {"calendar",
         [] {
             return new CalendarDialog(QStringLiteral("Datum přiznání kreditu"),
                                       QDate(2025, 3, 14));
         }},
        {"mail", [] { return new exports::MailDialog; }},
        {"text", [] { return new designer::TextDialog(QStringLiteral("[txt_01]"), {}); }},
        {"page setup",
         [&p] { return new designer::PageSetupDialog(p.report.templ().pages.front()); }},
        {"chooser",
         [] {
             return new chooser::ChooserWindow([] { return std::vector<chooser::Company>(); },
                                               chooser::Launcher(QStringLiteral("/tmp/")));
         }},
    };
    for (const auto &[what, make] : windows) {
        // unique_ptr deletes each dialog at the end of its iteration, before the next one is made.
        std::unique_ptr<QWidget> w(make());
        expectOnScreen(w.get(), what);
    }
}

class MainWindowFit : public WindowTest {};

// open() from WindowTest seeds the database row and shows the main window active; expectOnScreen
// then checks its frame against the small screen.
TEST_F(MainWindowFit, MainWindowFits) {
    open();
    expectOnScreen(&form(), "main window");
}

} // namespace
