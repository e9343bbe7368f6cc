// The template file and the report's own operations: round trip, files
// that are not templates, a missing template, variables.
#include "common/error.h"
#include "printing/preparedxml.h"
#include "printing/report.h"
#include "printing/templatexml.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::report;

namespace {

// Builds a template that sets nearly every field to a value other than its default, so that any
// field lost by writing or reading shows up in the `==` comparisons below. The variables carry
// quotes, XML-special characters, a CRLF and a null value. The first page holds a text object with
// every attribute set, a text object left at its defaults, a line and a rectangle. The second page
// is defined only by paper, size and orientation.
Template everyFeature() {
    Template t;
    t.variables = {{QStringLiteral("txt_01"), QStringLiteral("'Název „firmy“ & <spol.>'")},
                   {QStringLiteral("rok2"), QStringLiteral("'2013'")},
                   {QStringLiteral("memo"), QStringLiteral("first\r\nsecond")},
                   {QStringLiteral("empty"), QString()}};
    Page p;
    p.name = QStringLiteral("Page1");
    p.margins = {12.5, 10, 8, 15};
    TextObject a;
    a.name = QStringLiteral("Title");
    a.rect = QRectF(1.5, 2.25, 120, 9);
    // CRLF, a double space, a tab and stray brackets must survive the write and read unchanged,
    // not just the bracketed variable references.
    a.text = QStringLiteral("[txt_01] [rok2]\r\n  two spaces, tab\tand ]brackets[");
    a.font = {QStringLiteral("Times New Roman"), 14.5, true, true};
    a.hAlign = HAlign::Justify;
    a.vAlign = VAlign::Bottom;
    a.wordWrap = true;
    a.shrinkToFit = true;
    a.numberFormat = QStringLiteral("n2");
    a.frame = {true, false, true, true, 1.25, QColor(10, 20, 30)};
    a.fill = QColor(0xee, 0xee, 0xee);
    a.color = QColor(0x10, 0x32, 0x96);
    a.paddingX = 1.5;
    a.paddingY = 0;
    // Only its rect and text are set. RoundTripKeepsEverything checks that it is written with just
    // x, y, w and h, because attributes left at their defaults are omitted.
    TextObject b;
    b.rect = QRectF(0, 20, 50, 5);
    b.text = QStringLiteral("plain");
    LineObject l{QStringLiteral("Rule"), QPointF(0, 30), QPointF(190, 30), 1.5, QColor(Qt::red)};
    // Has an empty name and a zero line width, so empty and zero values also take part in the
    // round trip.
    RectObject r{QString(), QRectF(0, 40, 190, 20), 0, Qt::black, QColor(Qt::yellow)};
    p.objects = {a, b, l, r};
    Page landscape;
    landscape.paper = QStringLiteral("A5");
    // The size comes from paperSize("A5"), so the page matches what a template naming A5 is
    // expected to hold.
    landscape.size = paperSize(QStringLiteral("A5"));
    landscape.orientation = Orientation::Landscape;
    t.pages = {p, landscape};
    return t;
}

// Works on a copy because QBuffer needs a non-const QByteArray. The fixed path is used only in
// error messages, and FilesThatAreNotTemplates expects it there in native separators.
Template readBytes(const QByteArray &bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readTemplate(buffer, QStringLiteral("/x/zadost.fr3"));
}

// Returns the Error's message, or an empty string when reading succeeded; an empty string then
// fails the startsWith check in the caller.
QString errorOf(const QByteArray &bytes) {
    try {
        readBytes(bytes);
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Writes the template to memory, reads it back and compares the two whole. On failure the written
// XML is printed, so the dropped or changed attribute can be seen.
TEST(TemplateFile, RoundTripKeepsEverything) {
    const Template t = everyFeature();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeTemplate(buffer, t);
    EXPECT_TRUE(readBytes(bytes) == t) << bytes.constData();
    // Readable: attributes that keep their defaults are left out.
    EXPECT_TRUE(bytes.contains("<text x=\"0\" y=\"20\" w=\"50\" h=\"5\">plain</text>"))
        << bytes.constData();
}

// Same round trip, but through Report::saveToFile and Report::loadFromFile on a real file in a
// temporary directory. loadFromFile returns true when the file exists and was read.
TEST(TemplateFile, ThroughTheReportAndAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zadost.fr3"));
    Report report;
    report.templ() = everyFeature();
    report.saveToFile(path);
    Report again;
    EXPECT_TRUE(again.loadFromFile(path));
    EXPECT_TRUE(again.templ() == everyFeature());
}

// Each input must fail with the common lead naming the file, followed by a detail that is specific
// to that case. The inputs are: empty data, a non-XML text format, XML with a foreign root, a
// non-numeric attribute, an unknown element, nan and inf as numbers, an unknown enum value,
// truncated XML, a newer version, and two root elements.
TEST(TemplateFile, FilesThatAreNotTemplates) {
    struct {
        const char *content;
        const char16_t *part;
    } cases[] = {
        {"", u"soubor je prázdný"},
        {"object frxReport1: TfrxReport\n  Version = '4.5'\nend\n", u"chyba XML na řádku 1"},
        {"<?xml version=\"1.0\"?><TfrxReport Version=\"4.5\"/>", u"není to šablona Varnok05"},
        {"<varnokReport><page><text x=\"a\">t</text></page></varnokReport>",
         u"atribut „x“ není číslo"},
        {"<varnokReport><page><circle/></page></varnokReport>", u"neznámý prvek stránky „circle“"},
        {"<varnokReport><page><text x=\"0\" size=\"nan\">t</text></page></varnokReport>",
         u"atribut „size“ není číslo"},
        {"<varnokReport><page margins=\"0 inf 0 0\"/></varnokReport>", u"atribut „margins“"},
        {"<varnokReport><page><text align=\"middle\"/></page></varnokReport>",
         u"„align“ má neznámou hodnotu"},
        {"<varnokReport><page>", u"chyba XML"},
        {"<varnokReport version=\"2\"/>", u"novější verze"},
        {"<varnokReport/><varnokReport/>", u"chyba XML"},
    };
    for (const auto &c : cases) {
        // Prints the offending input with any failed expectation.
        SCOPED_TRACE(c.content);
        const QString message = errorOf(QByteArray(c.content));
        EXPECT_TRUE(
            message.startsWith(QStringLiteral("Soubor „%1“ není platná šablona sestavy: ")
                                   .arg(QDir::toNativeSeparators(QStringLiteral("/x/zadost.fr3")))))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf16(c.part))) << message.toStdString();
    }
}

// A missing file is not an error by default: loadFromFile returns false and still clears the
// previous template. Passing true as the second argument makes the same case throw Error.
TEST(TemplateFile, MissingTemplateLeavesAnEmptyReport) {
    QTemporaryDir dir;
    Report report;
    report.templ() = everyFeature();
    EXPECT_FALSE(report.loadFromFile(dir.filePath(QStringLiteral("zadost.fr3"))));
    EXPECT_TRUE(report.templ().isEmpty());
    // Asked to, a missing file is an error.
    EXPECT_THROW(report.loadFromFile(dir.filePath(QStringLiteral("zadost.fr3")), true), Error);
}

// A directory at the template path makes the open fail. The error must carry Qt's "Cannot open
// file" line with the native path. The template is cleared even though loadFromFile throws.
TEST(TemplateFile, UnreadableTemplateIsAFileError) {
    QTemporaryDir dir;
    // A directory where the file should be cannot be opened, even by root.
    const QString path = dir.filePath(QStringLiteral("zadost.fr3"));
    QDir().mkpath(path);
    Report report;
    report.templ() = everyFeature();
    try {
        report.loadFromFile(path);
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(
            QStringLiteral("\nCannot open file \"%1\". ").arg(QDir::toNativeSeparators(path))))
            << e.what();
    }
    EXPECT_TRUE(report.templ().isEmpty()); // loading cleared it first
}

// Content that exists but cannot be parsed throws Error, and the earlier template is not kept.
TEST(TemplateFile, BadTemplateLeavesTheReportEmpty) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zadost.fr3"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a template");
    f.close();
    Report report;
    report.templ() = everyFeature();
    EXPECT_THROW(report.loadFromFile(path), Error);
    EXPECT_TRUE(report.templ().isEmpty());
}

// Names are matched without regard to case. Setting "txt_01" replaces the value of "TXT_01" but
// keeps the stored spelling, while "rok1" is appended as a third variable. variable() looks names
// up the same way, and clear() empties both the pages and the variables.
TEST(ReportVariables, SetAddsOrReplacesWithoutRegardToCase) {
    Report report;
    report.templ().variables = {{QStringLiteral("TXT_01"), QStringLiteral("'template'")},
                                {QStringLiteral("keep"), QStringLiteral("'kept'")}};
    report.setVariable(QStringLiteral("txt_01"), QStringLiteral("'new'"));
    report.setVariable(QStringLiteral("rok1"), QStringLiteral("'2012'"));
    ASSERT_EQ(report.templ().variables.size(), 3u);
    EXPECT_EQ(report.templ().variables[0].name,
              QStringLiteral("TXT_01")); // the template's name stays
    EXPECT_EQ(report.variable(QStringLiteral("Txt_01")), QStringLiteral("'new'"));
    EXPECT_EQ(report.variable(QStringLiteral("KEEP")), QStringLiteral("'kept'"));
    EXPECT_EQ(report.variable(QStringLiteral("rok1")), QStringLiteral("'2012'"));
    report.clear();
    EXPECT_TRUE(report.templ().isEmpty());
    EXPECT_FALSE(report.hasVariable(QStringLiteral("rok1")));
}

TEST(PreparedFile, SavedReportOpensAsPrinted) {
    Report report;
    report.templ() = everyFeature();
    // objects[0] is the TextObject `a` from everyFeature, so std::get finds that alternative.
    std::get<TextObject>(report.templ().pages[0].objects[0]).text =
        QStringLiteral("[txt_01] [rok2]\r\nzweite Zeile");
    // The value holds <, &, quotes and a non-ASCII letter, to check that the prepared file escapes
    // them and reads them back equal.
    report.setVariable(QStringLiteral("txt_01"), QStringLiteral("'Řádek <1> & \"uvozovky\"'"));
    ASSERT_TRUE(report.prepareReport());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zadost.fp3"));
    // The saved prepared pages must load back equal to the pages prepareReport produced.
    savePrepared(path, report.preparedPages());
    EXPECT_TRUE(loadPrepared(path) == report.preparedPages());

    QFile other(dir.filePath(QStringLiteral("zadost.fr3")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    writeTemplate(other, everyFeature());
    other.close();
    try {
        // A template file is XML too, but loadPrepared must reject it with its own message rather
        // than parse it as prepared pages.
        loadPrepared(other.fileName());
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("není to uložená sestava Varnok05")))
            << e.what();
    }
}
