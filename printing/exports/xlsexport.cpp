/*
 * Writes the prepared report as an .xlsx workbook with libxlsxwriter. exportReport works out the
 * path, lays the pages out as cells with layoutSheet and calls writeWorkbook. writeWorkbook sets
 * the paper, column widths and row heights, writes each cell with a format shared through Formats,
 * adds page breaks, and closes the workbook inside a temporary directory. It then copies the bytes
 * over the target. Failures travel as varnok::Error and end in the engine's error box, while a
 * cancel at the progress window returns false without any message.
 */
#include "printing/exports/xlsexport.h"

#include "common/savefile.h"

#include "common/error.h"
#include "printing/engineerror.h"
#include "printing/exports/exportprogress.h"
#include "printing/fileerrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <tuple>
#include <xlsxwriter.h>

namespace varnok::exports {

namespace {

// Layout widths are divided by this number, so a column 105 wide becomes 20 characters.
constexpr double kPointsPerCharacter = 5.25; // column width unit of the default font
constexpr int kPaperA4 = 9;
// For example, with 250 cells the progress is stepped at cells 100 and 200.
constexpr int kProgressEvery = 100; // cells between progress steps

// Helvetica, and any value not listed, falls through to Arial.
const char *fontName(report::BaseFont base) {
    switch (base) {
    case report::BaseFont::Times:
        return "Times New Roman";
    case report::BaseFont::Courier:
        return "Courier New";
    case report::BaseFont::Helvetica:
        break;
    }
    return "Arial";
}

// Keeps the low 24 bits (red, green, blue) and drops the alpha.
lxw_color_t rgb(const QColor &c) {
    return lxw_color_t(c.rgb() & 0xFFFFFF);
}

// A grouped cell with 2 decimals gets "#,##0.00"; an ungrouped cell with 0 decimals gets "0".
QByteArray numberFormat(const SheetCell &cell) {
    QByteArray f = cell.grouped ? "#,##0" : "0";
    if (cell.decimals > 0)
        f += '.' + QByteArray(cell.decimals, '0');
    return f;
}

// One format per distinct look; the workbook owns them.
class Formats {
public:
    explicit Formats(lxw_workbook *wb) : m_wb(wb) {}

    // The key covers every property the format sets, so cells that look alike share one format
    // pointer. An invalid fill enters the key as 0, and a text cell has an empty number format in
    // the key.
    lxw_format *of(const SheetCell &cell) {
        const QByteArray nf = cell.isNumber ? numberFormat(cell) : QByteArray();
        const Key key{int(cell.font.base), cell.font.size,
                      cell.font.bold,      cell.font.italic,
                      cell.color.rgba(),   cell.fill.isValid() ? cell.fill.rgba() : 0,
                      cell.alignRight,     nf};
        auto it = m_formats.find(key);
        if (it != m_formats.end())
            return it->second;
        lxw_format *f = workbook_add_format(m_wb);
        format_set_font_name(f, fontName(cell.font.base));
        format_set_font_size(f, cell.font.size);
        if (cell.font.bold)
            format_set_bold(f);
        if (cell.font.italic)
            format_set_italic(f);
        // Black text is left at the default font colour and is not set explicitly.
        if (cell.color.isValid() && cell.color != QColor(Qt::black))
            format_set_font_color(f, rgb(cell.color));
        if (cell.fill.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgb(cell.fill));
        }
        if (cell.alignRight)
            format_set_align(f, LXW_ALIGN_RIGHT);
        // Every cell is centred vertically. This is added alongside any right alignment set just
        // before.
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (!nf.isEmpty())
            format_set_num_format(f, nf.constData());
        m_formats.emplace(key, f);
        return f;
    }

private:
    using Key = std::tuple<int, double, bool, bool, QRgb, QRgb, bool, QByteArray>;
    lxw_workbook *m_wb;
    std::map<Key, lxw_format *> m_formats;
};

// Closes the workbook however writing ends; closing is what writes it.
class Workbook {
public:
    explicit Workbook(const QString &path)
        : m_wb(workbook_new(QFile::encodeName(path).constData())) {}
    // If close() was not called, for example after an early return or a throw, the destructor
    // closes the workbook. close() nulls m_wb, so the workbook is never closed twice.
    ~Workbook() {
        if (m_wb)
            workbook_close(m_wb);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    lxw_workbook *get() const { return m_wb; }
    lxw_error close() {
        const lxw_error e = workbook_close(m_wb);
        m_wb = nullptr;
        return e;
    }

private:
    lxw_workbook *m_wb;
};

} // namespace

QString XlsExport::description() const {
    return QStringLiteral("Sešit Excel (XLSX)…");
}

QString XlsExport::chooseFile() const {
    // In the clerk's documents folder unless set up otherwise, never
    // where the program lies; the last file written is proposed again.
    QString proposed = FileName.isEmpty() ? QStringLiteral("zadost.xlsx") : FileName;
    // Only a relative proposal is joined to DefaultPath; an absolute FileName is proposed as it
    // is.
    if (!DefaultPath.isEmpty() && QFileInfo(proposed).isRelative())
        proposed = QDir(DefaultPath).filePath(proposed);
    return askFileToWrite(dialogParent(), QStringLiteral("Export do sešitu Excel"),
                          QStringLiteral("Sešit Excel (*.xlsx)"), proposed, QStringLiteral("xlsx"));
}

bool XlsExport::exportReport(const report::PreparedReport &report) {
    QString path;
    if (ShowDialog) {
        path = chooseFile();
        if (path.isEmpty())
            return false; // the user cancelled
    } else {
        if (FileName.isEmpty()) {
            report::showEngineError(QStringLiteral("Export do sešitu nemá zadaný soubor."));
            return false;
        }
        // Without the dialog, an absolute FileName is used as given and a relative one is placed
        // under DefaultPath.
        path = QFileInfo(FileName).isAbsolute() ? FileName : QDir(DefaultPath).filePath(FileName);
    }
    path = QDir::cleanPath(path);
    try {
        ExportProgress progress(ShowProgress, QStringLiteral("Export do sešitu Excel…"));
        const SheetLayout layout =
            layoutSheet(report, SheetOptions{AsText, Background, PageBreaks, EmptyLines});
        // The first step (1 of 10) comes after the layout is done. A cancel there, or inside
        // writeWorkbook, returns false with no message.
        if (!progress.step(1, 10) || !writeWorkbook(path, layout, &progress))
            return false;
    } catch (const Error &e) {
        report::showEngineError(e.message());
        return false;
    }
    // FileName takes the written path only after a successful export.
    FileName = path;
    return true;
}

bool XlsExport::writeWorkbook(const QString &path, const SheetLayout &layout,
                              ExportProgress *progress) const {
    // The workbook is declared after the temporary directory, so it is closed before the directory
    // and its files are removed.
    QTemporaryDir temp;
    if (!temp.isValid())
        throw report::cannotCreateFile(path, temp.errorString());
    const QString tempPath = temp.filePath(QStringLiteral("export.xlsx"));

    Workbook wb(tempPath);
    if (!wb.get())
        throw report::cannotCreateFile(path, QStringLiteral("nedostatek paměti"));
    lxw_worksheet *ws = workbook_add_worksheet(wb.get(), "Sestava");
    Formats formats(wb.get());

    worksheet_set_paper(ws, kPaperA4);
    // One page wide; the 0 leaves the number of pages tall open.
    worksheet_fit_to_pages(ws, 1, 0); // as wide as one sheet of paper
    for (int c = 0; c < int(layout.columnWidths.size()); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c),
                             layout.columnWidths[size_t(c)] / kPointsPerCharacter, nullptr);
    for (int r = 0; r < int(layout.rowHeights.size()); ++r)
        worksheet_set_row(ws, lxw_row_t(r), layout.rowHeights[size_t(r)], nullptr);

    // The extra 1 keeps the last step out of the cell loop, so 100% is reached only after the file
    // has been copied to its place.
    const qint64 total = qint64(layout.cells.size()) + 1;
    qint64 done = 0;
    for (const SheetCell &cell : layout.cells) {
        lxw_format *f = formats.of(cell);
        const auto row = lxw_row_t(cell.row);
        const auto col = lxw_col_t(cell.column);
        if (cell.isNumber)
            worksheet_write_number(ws, row, col, cell.number, f);
        else
            worksheet_write_string(ws, row, col, cell.text.toUtf8().constData(), f);
        if (progress && ++done % kProgressEvery == 0 && !progress->step(done, total))
            return false;
    }
    if (PageBreaks && layout.pageStarts.size() > 1) {
        // The first page start is the top row and needs no break. With page starts 0, 40 and 80,
        // the breaks are 40 and 80, followed by the closing 0.
        std::vector<lxw_row_t> breaks(layout.pageStarts.begin() + 1, layout.pageStarts.end());
        breaks.push_back(0); // the list ends with 0
        worksheet_set_h_pagebreaks(ws, breaks.data());
    }

    // Closing is what writes the temporary file, so write errors show up here.
    const lxw_error error = wb.close();
    if (error != LXW_NO_ERROR)
        throw report::cannotCreateFile(path, QString::fromUtf8(lxw_strerror(error)));
    QFile written(tempPath);
    if (!written.open(QIODevice::ReadOnly))
        throw report::cannotCreateFile(path, written.errorString());
    // Only a complete workbook reaches the target path.
    report::writeFileReplacing(path, written.readAll());
    if (progress)
        progress->step(total, total);
    return true;
}

} // namespace varnok::exports
