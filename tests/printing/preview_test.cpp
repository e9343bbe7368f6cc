// The preview window (offscreen), the painter renderer and the wait
// cursor.
#include "printing/engineerror.h"
#include "printing/exportfilter.h"
#include "printing/pageview.h"
#include "printing/pdfexport.h"
#include "printing/preview.h"
#include "printing/render.h"
#include "printing/report.h"
#include "printing/templatexml.h"
#include "printing/waitcursor.h"
#include "tests/printing/samplerow.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::report;
using varnok::printing::PageView;
using varnok::printing::PreviewWindow;

namespace {

// Exercises the print preview dialog, the painter-based renderer and the nested wait cursor on a
// report prepared from a two-page inline template and the shared sample row. Prepared ties the
// template and data set to a Report and prepares it once; each test then reads the prepared pages
// from it. Modal dialogs are driven by a polling timer that finds the active modal widget, runs
// checks on it and accepts it so that exec returns. Rendering is checked both by sampling pixels
// of an image at one pixel per point and by extracting text from a PDF written through QPdfWriter.
Template twoPages() {
    QByteArray xml = R"(<varnokReport>
      <page><text x="0" y="0" w="100" h="10" size="20">První strana [nazevpodni]</text></page>
      <page><text x="0" y="50" w="100" h="10" size="20">Druhá strana [psc]</text></page>
    </varnokReport>)";
    QBuffer b(&xml);
    b.open(QIODevice::ReadOnly);
    return readTemplate(b, QStringLiteral("preview"));
}

// report is given the address of row; row is declared first, so it is built before report and
// destroyed after it.
struct Prepared {
    Prepared() {
        report.templ() = twoPages();
        report.setDataSet(&row);
        EXPECT_TRUE(report.prepareReport());
    }
    MemoryDataSet row = test::sampleRow();
    Report report;
};

// Runs f once the modal preview is up, then closes it.
void whenPreviewShown(const std::function<void(PreviewWindow &)> &f) {
    // The timer lives on the heap and deletes itself once it has handled a preview, because this
    // function returns before the modal loop starts; until then it polls every 10 ms.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, f] {
        // activeModalWidget is only a PreviewWindow while the preview's exec runs, so the callback
        // keeps waiting until the dialog's own event loop is up.
        if (auto *w = qobject_cast<PreviewWindow *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            f(*w);
            // Accepting after f has run makes exec return QDialog::Accepted.
            w->accept();
        }
    });
    timer->start();
}

// Merely existing puts this filter into the preview's export menu and destroying it takes the
// entry away, as the export-menu test shows; it records the page count instead of writing
// anything.
class FakeSpreadsheetExport : public ExportFilter {
public:
    QString description() const override { return QStringLiteral("Tabulka"); }
    bool exportReport(const PreparedReport &r) override {
        pages = int(r.pages.size());
        return true;
    }
    int pages = 0;
};

QStringList menuTexts(QMenu *menu) {
    // The menu's entries are filled on aboutToShow, so the signal is emitted by hand before the
    // actions are read.
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    return texts;
}

} // namespace

TEST(Preview, OpensModallyAndClosesFromATimer) {
    Prepared p;
    bool seen = false;
    whenPreviewShown([&](PreviewWindow &w) {
        seen = true;
        EXPECT_TRUE(w.isModal());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Náhled tisku"));
        EXPECT_EQ(w.pageCount(), 2);
        EXPECT_EQ(w.currentPage(), 1);
    });
    PreviewWindow w(p.report);
    // exec blocks until the timer callback has run the checks and accepted the window.
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_TRUE(seen);
}

TEST(Preview, NavigationZoomAndFind) {
    Prepared p;
    PreviewWindow w(p.report);
    w.show();
    auto *view = w.findChild<PageView *>(QStringLiteral("pageView"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->page(), &p.report.preparedPages().pages[0]);

    // Page numbers are one-based and clamped: 5 goes to the last of the two pages, 0 to the first.
    w.setPage(5);
    EXPECT_EQ(w.currentPage(), 2);
    w.setPage(0);
    EXPECT_EQ(w.currentPage(), 1);
    w.findChild<QAction *>(QStringLiteral("actionNextPage"))->trigger();
    EXPECT_EQ(w.currentPage(), 2);
    w.findChild<QAction *>(QStringLiteral("actionFirstPage"))->trigger();
    EXPECT_EQ(w.currentPage(), 1);

    w.setZoomPercent(100);
    const QSize at100 = view->size();
    w.setZoomPercent(200);
    // The border is taken off on both sides because only the page area scales with zoom: at 200%
    // the inner width must be twice the inner width at 100%, within 2 pixels of rounding.
    EXPECT_NEAR(view->width() - 2 * PageView::kBorder, 2 * (at100.width() - 2 * PageView::kBorder),
                2);
    w.zoomWholePage();
    EXPECT_LT(view->height(), w.height()); // the whole page fits
    w.zoomPageWidth();
    // Only a positive zoom is required, since the width fit depends on the window's size.
    EXPECT_GT(w.zoomPercent(), 0);

    // Finding moves to the page with the text and highlights it; the same
    // text again goes on to the next hit, wrapping round.
    EXPECT_TRUE(w.findNext(QStringLiteral("druhá")));
    EXPECT_EQ(w.currentPage(), 2);
    EXPECT_EQ(view->highlights().size(), 1u);
    // From the hit on page 2, strana is first found later on that same page, and the next search
    // wraps round to page 1; druhá has already matched Druhá, so matching ignores case.
    EXPECT_TRUE(w.findNext(QStringLiteral("strana")));
    EXPECT_EQ(w.currentPage(), 2);
    EXPECT_TRUE(w.findNext(QStringLiteral("strana")));
    EXPECT_EQ(w.currentPage(), 1);
    // A miss returns false and clears the earlier highlight.
    EXPECT_FALSE(w.findNext(QStringLiteral("nikde")));
    EXPECT_TRUE(view->highlights().empty());
}

TEST(Preview, ZoomAndSizeAreKeptForTheUser) {
    Prepared p;
    // A zero zoom marks a fit mode whose percent depends on the window, so the expected value is
    // the one measured in the first window.
    struct Case {
        const char *what;
        std::function<void(PreviewWindow &)> choose;
        double zoom; // 0: a fitting zoom, checked against a fresh window
    };
    const Case cases[] = {
        {"percent", [](PreviewWindow &w) { w.setZoomPercent(75); }, 75},
        {"page width", [](PreviewWindow &w) { w.zoomPageWidth(); }, 0},
        {"whole page", [](PreviewWindow &w) { w.zoomWholePage(); }, 0},
    };
    // The inner block destroys the first window before the second is made, so the second can get
    // its size and zoom only from what the first left behind.
    for (const Case &c : cases) {
        double fitted = 0;
        {
            // Within the offscreen platform's 800 x 600 screen.
            PreviewWindow w(p.report);
            w.resize(720, 520);
            w.show();
            c.choose(w);
            fitted = w.zoomPercent();
        }
        PreviewWindow again(p.report);
        again.show();
        EXPECT_EQ(again.size(), QSize(720, 520)) << c.what;
        EXPECT_NEAR(again.zoomPercent(), c.zoom ? c.zoom : fitted, 0.5) << c.what;
        // A fitting zoom still follows the window.
        if (!c.zoom) {
            // Growing the window must move a fitted zoom by more than one percent, showing the fit
            // mode was restored rather than a fixed percent.
            again.resize(1200, 1000);
            QApplication::processEvents();
            EXPECT_GT(std::abs(again.zoomPercent() - fitted), 1) << c.what;
        }
    }
}

TEST(Preview, ExportMenuListsTheExportsThatExist) {
    Prepared p;
    QTemporaryDir dir;
    QStringList errors;
    ScopedEngineErrorHandler capture([&errors](const QString &m) { errors << m; });
    PdfExport pdf;
    pdf.FileName = dir.filePath(QStringLiteral("zadost.pdf")); // held from an earlier export
    PreviewWindow w(p.report);
    {
        // The fake filter lives only in this block; while it exists the menu lists it, and
        // triggering its entry hands it the prepared report with both pages.
        FakeSpreadsheetExport sheet;
        const QStringList texts = menuTexts(w.exportMenu());
        EXPECT_TRUE(texts.contains(QStringLiteral("Soubor PDF")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Tabulka")));
        for (QAction *a : w.exportMenu()->actions())
            if (a->text() == u"Tabulka")
                a->trigger();
        EXPECT_EQ(sheet.pages, 2);
    }
    // Once the fake is destroyed, a freshly shown menu no longer lists it.
    QStringList texts = menuTexts(w.exportMenu());
    EXPECT_FALSE(texts.contains(QStringLiteral("Tabulka")));
    // The PDF entry writes the held file without asking.
    for (QAction *a : w.exportMenu()->actions())
        if (a->text() == u"Soubor PDF")
            a->trigger();
    // No error, and the held path now holds a PDF, so triggering the entry wrote the file at once.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    QFile f(pdf.FileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF-"));
}

TEST(Render, PageDrawsTextWhereTheLayoutPutIt) {
    Prepared p;
    const PreparedPage &page = p.report.preparedPages().pages[0];
    // Sizing the image from page.size, with the resolution set below, lets run positions be used
    // directly as pixel coordinates.
    QImage image(int(page.size.width()), int(page.size.height()), QImage::Format_RGB32);
    image.setDotsPerMeterX(2835); // 72 dpi: one pixel per point
    image.setDotsPerMeterY(2835);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        renderPage(painter, page);
    }
    const TextRun &run = std::get<TextRun>(page.items[0]);
    // Ink along the baseline inside the run, none far right of it.
    int inked = 0, beyond = 0;
    // Scans a band from 12 pixels above the first run's baseline down to it, where a 20-point font
    // puts most of its ink; pixels darker than mid-grey count as ink, and a 3-pixel slack right of
    // the run allows for antialiasing.
    for (int x = 0; x < image.width(); ++x)
        for (int y = int(run.origin.y()) - 12; y <= int(run.origin.y()); ++y) {
            const bool ink = qGray(image.pixel(x, y)) < 128;
            if (ink && x >= run.origin.x() && x <= run.origin.x() + run.width)
                ++inked;
            if (ink && x > run.origin.x() + run.width + 3)
                ++beyond;
        }
    // More than 100 inked pixels inside and none beyond show the text was drawn at the run's
    // origin with about its laid-out width.
    EXPECT_GT(inked, 100);
    EXPECT_EQ(beyond, 0);
}

TEST(Render, ReportToAPagedDevice) {
    Prepared p;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    {
        // Leaving the block destroys the writer, so the file is finished before pdftotext reads
        // it.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        renderReport(writer, p.report.preparedPages());
    }
    QProcess info;
    info.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // The words after První strana and Druhá strana come from the sample row's nazevpodni and psc
    // fields, filled into the template's brackets.
    EXPECT_TRUE(text.contains(QStringLiteral("První strana Zemědělské"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Druhá strana 591 01"))) << text.toStdString();
}

TEST(WaitCursor, NestsAndRestores) {
    // The count is process-wide, so these preconditions need every earlier test to have left no
    // wait cursor behind.
    ASSERT_EQ(WaitCursor::count(), 0);
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A stop at zero keeps the count at zero and removes no cursor it did not set.
    WaitCursor::stop(); // at 0: nothing
    EXPECT_EQ(WaitCursor::count(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    WaitCursor::start();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Starts nest: the wait cursor stays while the count is above zero and goes only when it
    // returns to zero.
    WaitCursor::start();
    EXPECT_EQ(WaitCursor::count(), 2);
    WaitCursor::stop();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr); // still nested
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    WaitCursor::stop();
    EXPECT_EQ(WaitCursor::count(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // restored
    WaitCursor::stop();
    EXPECT_EQ(WaitCursor::count(), 0);

    // A cursor set before is what comes back.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    WaitCursor::start();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    WaitCursor::stop();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
}
