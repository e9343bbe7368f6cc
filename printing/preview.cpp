/*
 * Shows a prepared report page by page in a modal dialog with a tool bar for printing, opening and
 * saving prepared files, exporting, zooming, finding text and paging, and a find bar that starts
 * hidden. The window keeps the current page number, the zoom percent and a fit mode. setPage,
 * setZoomPercent and the fit functions end in updateView, which reapplies the fit mode and
 * refreshes the PageView's page, highlights and scale, the page box and the zoom box. Fit modes
 * are recomputed whenever the scroll viewport is resized. The fit mode, percent and window size
 * are saved when the window is destroyed and restored on construction. The printer is created on
 * first use, and its paper follows the report's first page.
 */
#include "printing/preview.h"

#include "common/error.h"
#include "common/savefile.h"
#include "common/screenfit.h"
#include "printing/engineerror.h"
#include "printing/exportfilter.h"
#include "printing/pageview.h"
#include "printing/preparedxml.h"
#include "printing/render.h"
#include "printing/report.h"
#include "printing/settingsstore.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace varnok::printing {

namespace {

// Used by both the open and the save dialog; saveReport also proposes the .fp3 suffix.
const QString kPreparedFilter = QStringLiteral("Připravená sestava (*.fp3);;Všechny soubory (*)");
// Bounds every zoom, whether typed, fitted or computed in pageWidthZoom.
constexpr double kMinZoom = 10;
constexpr double kMaxZoom = 800;
// Must stay in ascending order: the zoom in and zoom out handlers pick neighbours by scanning it
// from the front.
const double kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
const QString kSettingsGroup = QStringLiteral("Preview");

// An empty key sequence leaves the action without a shortcut.
QAction *addToolAction(QToolBar *bar, const QString &objectName, const QString &text,
                       const QString &tip, const QKeySequence &key = QKeySequence()) {
    QAction *a = bar->addAction(text);
    a->setObjectName(objectName);
    a->setToolTip(tip);
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

} // namespace

// The order matters: the tool bar is added before the scroll area, so it sits on top, and the find
// bar after it, at the bottom. setPage runs before restoreViewSettings because the fit functions
// that restore calls do nothing until the view has a page.
PreviewWindow::PreviewWindow(report::Report &report, QWidget *parent)
    : QDialog(parent), m_report(report) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Náhled tisku"));
    setModal(true);
    setSizeGripEnabled(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    buildFindBar();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView;
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(false);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_findBar);

    // The fitting zooms follow the visible area of the page.
    m_scroll->viewport()->installEventFilter(this);
    const QToolBar *bar = findChild<QToolBar *>(QStringLiteral("previewToolBar"));
    // At least 860 pixels wide, or wider so every tool bar button shows; a saved size applied by
    // restoreViewSettings replaces this.
    resize(qMax(860, bar->sizeHint().width() + 24), 1000);
    setPage(pageCount() > 0 ? 1 : 0);
    restoreViewSettings();
    fitIntoScreen(this);
}

void PreviewWindow::showEvent(QShowEvent *event) {
    // The page's whole width in view when the window opens.
    if (!event->spontaneous() && !m_fitted) {
        m_fitted = true;
        if (m_fit == Fit::None)
            setZoomPercent(qMin(m_zoom, pageWidthZoom()));
    }
    QDialog::showEvent(event);
}

PreviewWindow::~PreviewWindow() {
    // Saving here means every way of closing the window stores its view.
    saveViewSettings();
}

// The zoom and the window size the user chose last time, per user.
void PreviewWindow::restoreViewSettings() {
    const report::SettingsStore store(kSettingsGroup);
    const QSize size = store.value(QStringLiteral("Size")).toSize();
    // A missing or unreadable size leaves the size chosen in the constructor.
    if (size.isValid())
        resize(size);
    // The page's width in view unless the user chose otherwise; a chosen
    // percent that would cut the page is reduced when the window shows.
    const QString fit = store.value(QStringLiteral("Fit")).toString();
    if (fit == QLatin1String("page"))
        zoomWholePage();
    else if (fit == QLatin1String("percent"))
        setZoomPercent(store.value(QStringLiteral("Zoom"), 100).toDouble());
    else
        zoomPageWidth();
}

void PreviewWindow::saveViewSettings() const {
    report::SettingsStore store(kSettingsGroup);
    store.setValue(QStringLiteral("Size"), size());
    // Fit::None is saved as "percent" together with m_zoom, the pair restoreViewSettings reads
    // back.
    store.setValue(QStringLiteral("Fit"), m_fit == Fit::WholePage   ? QStringLiteral("page")
                                          : m_fit == Fit::PageWidth ? QStringLiteral("width")
                                                                    : QStringLiteral("percent"));
    store.setValue(QStringLiteral("Zoom"), m_zoom);
}

void PreviewWindow::buildToolBar() {
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Relies on the constructor having installed its QVBoxLayout before calling this.
    static_cast<QVBoxLayout *>(this->layout())->addWidget(bar);

    QAction *print = addToolAction(bar, QStringLiteral("actionPrint"), QStringLiteral("Tisk…"),
                                   QStringLiteral("Vytisknout sestavu"), QKeySequence::Print);
    connect(print, &QAction::triggered, this, &PreviewWindow::printReport);
    QAction *open = addToolAction(bar, QStringLiteral("actionOpen"), QStringLiteral("Otevřít…"),
                                  QStringLiteral("Otevřít uloženou sestavu"), QKeySequence::Open);
    connect(open, &QAction::triggered, this, &PreviewWindow::openReport);
    QAction *save = addToolAction(bar, QStringLiteral("actionSave"), QStringLiteral("Uložit…"),
                                  QStringLiteral("Uložit připravenou sestavu"), QKeySequence::Save);
    connect(save, &QAction::triggered, this, &PreviewWindow::saveReport);

    m_exportMenu = new QMenu(this);
    m_exportMenu->setObjectName(QStringLiteral("exportMenu"));
    // The menu is refilled each time it opens, so filters registered after the window was built
    // appear too; the direct call below fills it once now.
    connect(m_exportMenu, &QMenu::aboutToShow, this, &PreviewWindow::fillExportMenu);
    auto *exportButton = new QToolButton(bar);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setText(QStringLiteral("Export"));
    exportButton->setToolTip(QStringLiteral("Exportovat sestavu do souboru"));
    exportButton->setMenu(m_exportMenu);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(exportButton);
    fillExportMenu();
    bar->addSeparator();

    QAction *whole =
        addToolAction(bar, QStringLiteral("actionWholePage"), QStringLiteral("Celá stránka"),
                      QStringLiteral("Zobrazit celou stránku"));
    connect(whole, &QAction::triggered, this, &PreviewWindow::zoomWholePage);
    QAction *width =
        addToolAction(bar, QStringLiteral("actionPageWidth"), QStringLiteral("Šířka stránky"),
                      QStringLiteral("Přizpůsobit šířce okna"));
    connect(width, &QAction::triggered, this, &PreviewWindow::zoomPageWidth);
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    m_zoomBox->setToolTip(QStringLiteral("Měřítko"));
    for (double z : kZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(z), z);
    // activated fires only on a user's choice, and also when the same entry is chosen again;
    // choosing 150 sets 150 % and turns off the fit mode.
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int index) { setZoomPercent(m_zoomBox->itemData(index).toDouble()); });
    bar->addWidget(m_zoomBox);
    QAction *zoomOut = addToolAction(bar, QStringLiteral("actionZoomOut"), QStringLiteral("−"),
                                     QStringLiteral("Zmenšit"), QKeySequence::ZoomOut);
    // Picks the largest step more than half a percent below the current zoom: 100 goes to 75, and
    // a fitted 75.3 goes to 50, not back to 75.
    connect(zoomOut, &QAction::triggered, this, [this] {
        double next = kZoomSteps[0];
        for (double z : kZoomSteps)
            if (z < m_zoom - 0.5)
                next = z;
        setZoomPercent(next);
    });
    QAction *zoomIn = addToolAction(bar, QStringLiteral("actionZoomIn"), QStringLiteral("+"),
                                    QStringLiteral("Zvětšit"), QKeySequence::ZoomIn);
    // Picks the first step more than half a percent above the current zoom; at 400 % or above
    // nothing changes.
    connect(zoomIn, &QAction::triggered, this, [this] {
        for (double z : kZoomSteps) {
            if (z > m_zoom + 0.5) {
                setZoomPercent(z);
                return;
            }
        }
    });
    bar->addSeparator();

    QAction *find = addToolAction(bar, QStringLiteral("actionFind"), QStringLiteral("Najít…"),
                                  QStringLiteral("Najít text"), QKeySequence::Find);
    // Selecting the old text lets the user type a new search over it at once.
    connect(find, &QAction::triggered, this, [this] {
        m_findBar->show();
        m_findEdit->setFocus();
        m_findEdit->selectAll();
    });
    QAction *setup =
        addToolAction(bar, QStringLiteral("actionPageSetup"), QStringLiteral("Vzhled stránky…"),
                      QStringLiteral("Nastavení stránky pro tisk"));
    connect(setup, &QAction::triggered, this, &PreviewWindow::pageSetup);
    bar->addSeparator();

    QAction *first =
        addToolAction(bar, QStringLiteral("actionFirstPage"), QStringLiteral("|◀"),
                      QStringLiteral("První strana"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    connect(first, &QAction::triggered, this, [this] { setPage(1); });
    QAction *prev = addToolAction(bar, QStringLiteral("actionPreviousPage"), QStringLiteral("◀"),
                                  QStringLiteral("Předchozí strana"), QKeySequence(Qt::Key_PageUp));
    // setPage clamps, so Previous on the first page and Next on the last page stay where they are.
    connect(prev, &QAction::triggered, this, [this] { setPage(m_page - 1); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setToolTip(QStringLiteral("Strana"));
    // updateView blocks this box's signals, so this runs only when the user edits the number.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) {
        if (v != m_page)
            setPage(v);
    });
    bar->addWidget(m_pageBox);
    m_pageCountLabel = new QLabel(bar);
    m_pageCountLabel->setObjectName(QStringLiteral("pageCountLabel"));
    bar->addWidget(m_pageCountLabel);
    QAction *next = addToolAction(bar, QStringLiteral("actionNextPage"), QStringLiteral("▶"),
                                  QStringLiteral("Další strana"), QKeySequence(Qt::Key_PageDown));
    connect(next, &QAction::triggered, this, [this] { setPage(m_page + 1); });
    QAction *last =
        addToolAction(bar, QStringLiteral("actionLastPage"), QStringLiteral("▶|"),
                      QStringLiteral("Poslední strana"), QKeySequence(Qt::CTRL | Qt::Key_End));
    // With no pages setPage receives 0 and shows no page.
    connect(last, &QAction::triggered, this, [this] { setPage(pageCount()); });
    bar->addSeparator();

    QAction *close = addToolAction(bar, QStringLiteral("actionClose"), QStringLiteral("Zavřít"),
                                   QStringLiteral("Zavřít náhled"));
    connect(close, &QAction::triggered, this, &QDialog::accept);
}

void PreviewWindow::buildFindBar() {
    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("findBar"));
    auto *row = new QHBoxLayout(m_findBar);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(new QLabel(QStringLiteral("Najít:"), m_findBar));
    m_findEdit = new QLineEdit(m_findBar);
    m_findEdit->setObjectName(QStringLiteral("findEdit"));
    row->addWidget(m_findEdit, 1);
    auto *nextButton = new QPushButton(QStringLiteral("Najít další"), m_findBar);
    nextButton->setObjectName(QStringLiteral("findNextButton"));
    // Keeps these buttons from becoming the dialog's default button, so Enter in the edit runs the
    // search only through returnPressed.
    nextButton->setAutoDefault(false);
    row->addWidget(nextButton);
    m_findStatus = new QLabel(m_findBar);
    m_findStatus->setObjectName(QStringLiteral("findStatus"));
    row->addWidget(m_findStatus);
    auto *hide = new QPushButton(QStringLiteral("Skrýt"), m_findBar);
    hide->setAutoDefault(false);
    row->addWidget(hide);
    // An empty text is ignored; a match clears the status line, a miss shows the text that was not
    // found.
    auto search = [this] {
        const QString text = m_findEdit->text();
        if (text.isEmpty())
            return;
        m_findStatus->setText(
            findNext(text) ? QString() : QStringLiteral("Text „%1“ nebyl nalezen.").arg(text));
    };
    connect(nextButton, &QPushButton::clicked, this, search);
    connect(m_findEdit, &QLineEdit::returnPressed, this, search);
    // Clearing the search text stops updateView from highlighting, and makes the next search start
    // on the current page again.
    connect(hide, &QPushButton::clicked, this, [this] {
        m_findBar->hide();
        m_findText.clear();
        m_view->setHighlights({});
    });
    m_findBar->hide();
}

void PreviewWindow::fillExportMenu() {
    m_exportMenu->clear();
    for (report::ExportFilter *filter : report::ExportFilter::registered()) {
        QAction *a = m_exportMenu->addAction(filter->description());
        // The export writes where it is set up to, without a dialog.
        connect(a, &QAction::triggered, this, [this, filter] {
            // The export may have gone since the menu was filled.
            const auto &list = report::ExportFilter::registered();
            // Only the pointer is compared with the current registry, so a filter that has been
            // removed is never used.
            if (std::find(list.begin(), list.end(), filter) != list.end())
                m_report.exportTo(*filter);
        });
    }
    // A disabled placeholder entry keeps the menu from opening empty.
    if (m_exportMenu->isEmpty())
        m_exportMenu->addAction(QStringLiteral("(žádný export)"))->setEnabled(false);
}

int PreviewWindow::pageCount() const {
    return int(m_report.preparedPages().pages.size());
}

void PreviewWindow::setPage(int page) {
    const int count = pageCount();
    // Clamps into the report: 7 with 5 pages gives 5, and no pages gives 0, which means no page
    // shown.
    m_page = count == 0 ? 0 : qBound(1, page, count);
    updateView();
}

void PreviewWindow::updateView() {
    const int count = pageCount();
    {
        // Blocking stops the box's valueChanged handler from calling setPage again while the range
        // and value are set.
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setRange(count == 0 ? 0 : 1, count);
        m_pageBox->setValue(m_page);
    }
    m_pageCountLabel->setText(QStringLiteral(" z %1 ").arg(count));
    const report::PreparedPage *page =
        m_page > 0 ? &m_report.preparedPages().pages[size_t(m_page - 1)] : nullptr;
    if (m_view->page() != page)
        m_view->setPage(page);
    // Highlights are recomputed for each page shown while a search text is set.
    if (page && !m_findText.isEmpty())
        m_view->setHighlights(report::findText(*page, m_findText));
    // The fit is applied before the scale is set, so the scale uses the fitted zoom.
    applyFit();
    m_view->setScale(pixelsPerPoint());
    const QSignalBlocker block(m_zoomBox);
    // No entry stays selected and the current percent shows only as placeholder text, so any step,
    // even the one matching the zoom, can be chosen again.
    m_zoomBox->setCurrentIndex(-1);
    m_zoomBox->setEditText(QString());
    m_zoomBox->setPlaceholderText(QStringLiteral("%1 %").arg(qRound(m_zoom)));
}

double PreviewWindow::pixelsPerPoint() const {
    // At 100 % on a 96 dpi screen one point is 96 / 72 ≈ 1.33 pixels.
    return m_zoom / 100.0 * logicalDpiX() / 72.0;
}

QSize PreviewWindow::viewArea() const {
    // Leaves room for the page border on both sides plus 4 pixels of slack.
    return m_scroll->viewport()->size() -
           QSize(2 * PageView::kBorder + 4, 2 * PageView::kBorder + 4);
}

double PreviewWindow::pageWidthZoom() const {
    const report::PreparedPage *page = m_view->page();
    if (!page)
        return kMaxZoom;
    // Room for the vertical scroll bar a page taller than the view needs.
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    const double perPercent = logicalDpiX() / 72.0 / 100.0;
    // With an 800 pixel wide area, a 16 pixel scroll bar and an A4 page 595 points wide at 96 dpi:
    // 784 / (595 × 0.0133) ≈ 99 %.
    return qBound(kMinZoom, (viewArea().width() - bar) / (page->size.width() * perPercent),
                  kMaxZoom);
}

// Unlike pageWidthZoom it leaves no room for a scroll bar. For an 800 × 600 area and an A4 page at
// 96 dpi, the width fit is about 101 % and the height fit about 53 %, so the whole page fit takes
// 53 %.
void PreviewWindow::applyFit() {
    const report::PreparedPage *page = m_view->page();
    if (m_fit == Fit::None || !page)
        return;
    const QSize area = viewArea();
    const double perPercent = logicalDpiX() / 72.0 / 100.0;
    double zoom = area.width() / (page->size.width() * perPercent);
    if (m_fit == Fit::WholePage)
        zoom = qMin(zoom, area.height() / (page->size.height() * perPercent));
    m_zoom = qBound(kMinZoom, zoom, kMaxZoom);
}

void PreviewWindow::setZoomPercent(double percent) {
    // A chosen percent ends any fit mode, so later resizes keep it.
    m_fit = Fit::None;
    m_zoom = qBound(kMinZoom, percent, kMaxZoom);
    updateView();
}

void PreviewWindow::zoomWholePage() {
    m_fit = Fit::WholePage;
    updateView();
}

void PreviewWindow::zoomPageWidth() {
    m_fit = Fit::PageWidth;
    updateView();
}

bool PreviewWindow::findNext(const QString &text) {
    const int count = pageCount();
    if (count == 0 || text.isEmpty())
        return false;
    // A new text starts on the current page; the same text again moves on.
    const bool again = text.compare(m_findText, Qt::CaseInsensitive) == 0;
    m_findText = text;
    const int start = m_page > 0 ? m_page : 1;
    // With 5 pages, a repeated search from page 4 tries pages 5, 1, 2, 3 and 4; a new one tries 4,
    // 5, 1, 2, 3 and 4, so the current page is checked last as well.
    for (int i = again ? 1 : 0; i <= count; ++i) {
        const int page = (start - 1 + i) % count + 1;
        if (!report::findText(m_report.preparedPages().pages[size_t(page - 1)], text).empty()) {
            setPage(page);
            return true;
        }
    }
    // Only the highlights are cleared on a miss; the search text stays set.
    m_view->setHighlights({});
    return false;
}

QPrinter &PreviewWindow::printer() {
    if (!m_printer) {
        // Full page mode puts the origin at the paper's edge, to match the zero margins that
        // syncPrinterPage sets.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setFullPage(true);
        m_printer->setDocName(windowTitle());
        syncPrinterPage();
    }
    return *m_printer;
}

// The printer's paper follows the report's first page until the user
// chooses another in the page setup.
void PreviewWindow::syncPrinterPage() {
    // A report without pages leaves the printer's own paper.
    if (pageCount() == 0)
        return;
    const report::PreparedPage &p = m_report.preparedPages().pages.front();
    const bool landscape = p.orientation == report::Orientation::Landscape;
    // The size stored on a landscape page is transposed before it reaches QPageSize, because
    // QPageLayout applies the orientation itself: 842 × 595 becomes 595 × 842 and Landscape.
    const QSizeF portrait = landscape ? p.size.transposed() : p.size;
    m_printer->setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Point),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
}

void PreviewWindow::printReport() {
    if (pageCount() == 0)
        return;
    QPrinter &p = printer();
    QPrintDialog dialog(&p, this);
    dialog.setWindowTitle(QStringLiteral("Tisk"));
    // Limits the page range the dialog offers to the report's pages.
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    int from = 1, to = pageCount();
    // An explicit range or the current page narrows the pages; any other choice prints them all.
    if (p.printRange() == QPrinter::PageRange) {
        from = p.fromPage();
        to = p.toPage();
    } else if (p.printRange() == QPrinter::CurrentPage) {
        from = to = m_page;
    }
    report::renderReport(p, m_report.preparedPages(), from, to);
}

void PreviewWindow::pageSetup() {
    // Uses the same printer as printing, so the chosen paper applies to the next print until
    // another report is opened and resyncs it.
    QPageSetupDialog dialog(&printer(), this);
    dialog.setWindowTitle(QStringLiteral("Vzhled stránky"));
    dialog.exec();
}

void PreviewWindow::openReport() {
    const QString path = askFileToRead(this, QStringLiteral("Otevřít sestavu"), kPreparedFilter);
    if (path.isEmpty())
        return;
    try {
        m_report.setPreparedPages(report::loadPrepared(path));
    } catch (const Error &e) {
        report::showEngineError(e.message());
        return;
    }
    // Cleared first so updateView always hands the view the new page, even if it lies at the
    // address the old one had.
    m_view->setPage(nullptr);
    m_findText.clear();
    if (m_printer)
        syncPrinterPage();
    setPage(1);
}

void PreviewWindow::saveReport() {
    const QString path =
        askFileToWrite(this, QStringLiteral("Uložit sestavu"), kPreparedFilter,
                       (m_fileBaseName.isEmpty() ? QStringLiteral("zadost") : m_fileBaseName) +
                           QStringLiteral(".fp3"),
                       QStringLiteral("fp3"));
    if (path.isEmpty())
        return;
    try {
        report::savePrepared(path, m_report.preparedPages());
    } catch (const Error &e) {
        report::showEngineError(e.message());
    }
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event) {
    // Only fit modes follow the viewport's size; a chosen percent is kept on resize.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_fit != Fit::None)
        updateView();
    // The event is always passed on, so the viewport still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    // Home and End without Ctrl also go to the first and last page; any other key, Escape among
    // them, goes to the dialog.
    case Qt::Key_Home:
        setPage(1);
        return;
    case Qt::Key_End:
        setPage(pageCount());
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace varnok::printing
