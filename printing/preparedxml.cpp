/*
 * Saves a prepared report as an XML document and loads it back. savePrepared walks each page and
 * passes every draw item to ItemWriter through std::visit. loadPrepared reads the page elements
 * and turns each child element into a draw item with readItem. The element names, attribute names
 * and defaults on the two sides must stay in step, because the reader passes its own default for
 * every attribute it reads. Saving builds the whole document in memory before the file is written,
 * and loading wraps each format error in an Error that names the file and the line reached.
 */
#include "printing/preparedxml.h"

#include "common/error.h"
#include "printing/fileerrors.h"
#include "printing/xmlattributes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

namespace varnok::report {

namespace {

using namespace xml;

// Written as the root element on save and required as the first element on load; a file whose
// first element has another name is rejected.
const QString kPreparedRoot = QStringLiteral("varnokPrepared");

// Called with the reader on an item's start element, and returns with the reader past that
// element's end, so readPreparedPage's loop goes on with the next sibling. Any element name other
// than the four handled throws FormatError, which loadPrepared turns into an Error naming the
// file.
DrawItem readItem(QXmlStreamReader &in) {
    const Attributes a(in.attributes());
    const QColor black = Qt::black;
    if (in.name() == u"fill") {
        FillItem f{readRect(a), a.color(QStringLiteral("color"), black)};
        // Moves the reader past this element's end tag; without it the page loop's next
        // readNextStartElement would stop at that end tag and drop the page's remaining items.
        in.skipCurrentElement();
        return f;
    }
    if (in.name() == u"rect") {
        // The 0.5 default line width is the same value ItemWriter passes for rect and line widths,
        // so the two must change together.
        RectItem r{readRect(a), a.number(QStringLiteral("width"), 0.5),
                   a.color(QStringLiteral("color"), black)};
        in.skipCurrentElement();
        return r;
    }
    if (in.name() == u"line") {
        LineItem l{QPointF(a.number(QStringLiteral("x1"), 0), a.number(QStringLiteral("y1"), 0)),
                   QPointF(a.number(QStringLiteral("x2"), 0), a.number(QStringLiteral("y2"), 0)),
                   a.number(QStringLiteral("width"), 0.5), a.color(QStringLiteral("color"), black)};
        in.skipCurrentElement();
        return l;
    }
    if (in.name() == u"run") {
        TextRun t;
        t.origin = QPointF(a.number(QStringLiteral("x"), 0), a.number(QStringLiteral("y"), 0));
        // The names in this table must match what fontName writes, or saved runs come back in
        // another font.
        t.font.base = a.choice(QStringLiteral("font"), BaseFont::Helvetica,
                               {{u"helvetica", BaseFont::Helvetica},
                                {u"times", BaseFont::Times},
                                {u"courier", BaseFont::Courier}});
        t.font.bold = a.flag(QStringLiteral("bold"), false);
        t.font.italic = a.flag(QStringLiteral("italic"), false);
        t.font.size = a.number(QStringLiteral("size"), 10);
        t.color = a.color(QStringLiteral("color"), black);
        t.width = a.number(QStringLiteral("width"), 0);
        // Reads the run's text and leaves the reader at its end tag, so no skip is needed; a child
        // element inside a run becomes a reader error that loadPrepared reports through hasError.
        t.text = in.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return t;
    }
    throw FormatError{QStringLiteral("neznámý prvek „%1“").arg(in.name())};
}

PreparedPage readPreparedPage(QXmlStreamReader &in) {
    const Attributes a(in.attributes());
    PreparedPage p;
    // A page without size attributes falls back to A4, 210 × 297 mm, converted to points.
    p.size = QSizeF(a.number(QStringLiteral("width"), mmToPt(210)),
                    a.number(QStringLiteral("height"), mmToPt(297)));
    p.paper = a.text(QStringLiteral("paper"), p.paper);
    p.orientation =
        a.choice(QStringLiteral("orientation"), Orientation::Portrait,
                 {{u"portrait", Orientation::Portrait}, {u"landscape", Orientation::Landscape}});
    // Reads items until the page's end tag.
    while (in.readNextStartElement())
        p.items.push_back(readItem(in));
    return p;
}

// The inverse of readItem's font table; the return after the switch covers a value outside the
// enum.
const char16_t *fontName(BaseFont f) {
    switch (f) {
    case BaseFont::Helvetica:
        return u"helvetica";
    case BaseFont::Times:
        return u"times";
    case BaseFont::Courier:
        return u"courier";
    }
    return u"helvetica";
}

// Visitor with one overload per draw item kind; it holds a reference to savePrepared's writer and
// must not outlive it.
struct ItemWriter {
    QXmlStreamWriter &w;
    void color(const QColor &c) const { writeColor(w, QStringLiteral("color"), c, Qt::black); }

    void operator()(const FillItem &f) const {
        w.writeStartElement(QStringLiteral("fill"));
        writeRect(w, f.rect);
        color(f.color);
        w.writeEndElement();
    }
    void operator()(const RectItem &r) const {
        w.writeStartElement(QStringLiteral("rect"));
        writeRect(w, r.rect);
        writeNumber(w, QStringLiteral("width"), r.width, 0.5);
        color(r.color);
        w.writeEndElement();
    }
    void operator()(const LineItem &l) const {
        w.writeStartElement(QStringLiteral("line"));
        w.writeAttribute(QStringLiteral("x1"), num(l.from.x()));
        w.writeAttribute(QStringLiteral("y1"), num(l.from.y()));
        w.writeAttribute(QStringLiteral("x2"), num(l.to.x()));
        w.writeAttribute(QStringLiteral("y2"), num(l.to.y()));
        writeNumber(w, QStringLiteral("width"), l.width, 0.5);
        color(l.color);
        w.writeEndElement();
    }
    void operator()(const TextRun &t) const {
        w.writeStartElement(QStringLiteral("run"));
        w.writeAttribute(QStringLiteral("x"), num(t.origin.x()));
        w.writeAttribute(QStringLiteral("y"), num(t.origin.y()));
        w.writeAttribute(QStringLiteral("font"), QString::fromUtf16(fontName(t.font.base)));
        writeFlag(w, QStringLiteral("bold"), t.font.bold, false);
        writeFlag(w, QStringLiteral("italic"), t.font.italic, false);
        // Size and width of a run are written on every run, so the reader's defaults of 10 and 0
        // only matter for files that lack them.
        w.writeAttribute(QStringLiteral("size"), num(t.font.size));
        w.writeAttribute(QStringLiteral("width"), num(t.width));
        color(t.color);
        // The text goes after every attribute, because the stream writer accepts attributes only
        // before an element's content.
        writeText(w, t.text);
        w.writeEndElement();
    }
};

} // namespace

// Writes a version 1 root and one page element per prepared page; any orientation other than
// Portrait is written as landscape.
void savePrepared(const QString &path, const PreparedReport &report) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(kPreparedRoot);
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    for (const PreparedPage &p : report.pages) {
        w.writeStartElement(QStringLiteral("page"));
        w.writeAttribute(QStringLiteral("width"), num(p.size.width()));
        w.writeAttribute(QStringLiteral("height"), num(p.size.height()));
        w.writeAttribute(QStringLiteral("paper"), p.paper);
        w.writeAttribute(QStringLiteral("orientation"), p.orientation == Orientation::Portrait
                                                            ? QStringLiteral("portrait")
                                                            : QStringLiteral("landscape"));
        for (const DrawItem &item : p.items)
            std::visit(ItemWriter{w}, item);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    // The target file is touched only after the whole document is built in memory.
    writeFileReplacing(path, bytes);
}

PreparedReport loadPrepared(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw cannotOpenFile(path, file.errorString());
    QXmlStreamReader in(&file);
    PreparedReport report;
    try {
        if (!in.readNextStartElement() || in.name() != kPreparedRoot)
            throw FormatError{QStringLiteral("není to uložená sestava Varnok05")};
        while (in.readNextStartElement()) {
            if (in.name() != u"page")
                throw FormatError{QStringLiteral("neznámý prvek „%1“").arg(in.name())};
            report.pages.push_back(readPreparedPage(in));
        }
        // readNextStartElement also returns false on a parse error, so this check keeps a broken
        // file from loading as a shorter report.
        if (in.hasError())
            throw FormatError{in.errorString()};
    } catch (const FormatError &e) {
        // The message prefers the reader's own error text over the FormatError's text, and the
        // line number is where the reader stopped.
        throw Error(
            QStringLiteral("Soubor „%1“ nelze otevřít jako uloženou sestavu: %2 (řádek %3)")
                .arg(QDir::toNativeSeparators(path), in.hasError() ? in.errorString() : e.text)
                .arg(in.lineNumber()));
    }
    return report;
}

} // namespace varnok::report
