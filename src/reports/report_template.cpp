/*
 * Reads a template's XML into a ReportTemplate with one QXmlStreamReader, using one reader
 * function per element kind. Each reader consumes its element up to its end tag, so the caller's
 * loop goes on at the next sibling. Attributes that are absent or not numeric fall back to
 * defaults through number and flag, and unknown elements are skipped whole. parseTemplate fills
 * the band part and the paged part of the same ReportTemplate, and loadTemplate opens the file and
 * rewraps any parse failure with the path.
 */
#include "reports/report_template.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <stdexcept>

namespace kmt3::reports {

namespace {

// Any other value, including an absent attribute, gives Left.
Align parseAlign(QStringView text) {
    if (text == u"center") return Align::Center;
    if (text == u"right") return Align::Right;
    return Align::Left;
}

// An absent attribute or text that does not parse as a number yields the fallback, so height="abc"
// on a line still gives 5.
double number(const QXmlStreamAttributes& a, const char* name, double fallback) {
    const auto v = a.value(QLatin1String(name));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

// Only an absent or empty attribute keeps the fallback; any other value than true, 1 or yes gives
// false, so frame="no" and also frame="TRUE" turn the frame off.
bool flag(const QXmlStreamAttributes& a, const char* name, bool fallback) {
    const auto v = a.value(QLatin1String(name));
    if (v.isEmpty()) return fallback;
    return v == u"true" || v == u"1" || v == u"yes";
}

// The attributes are taken before readElementText, which moves the reader past the end tag; the
// text is the element's text only, without markup of children.
TemplateLine readLine(QXmlStreamReader& xml) {
    TemplateLine l;
    const auto a = xml.attributes();
    l.heightMm = number(a, "height", 5);
    l.align = parseAlign(a.value(QLatin1String("align")));
    l.bold = flag(a, "bold", false);
    l.fontSize = number(a, "font-size", 0);
    l.ifField = a.value(QLatin1String("if")).toString();
    l.unlessField = a.value(QLatin1String("unless")).toString();
    l.text = xml.readElementText();
    return l;
}

// Reads <line> children until the end of the current element.
std::vector<TemplateLine> readLines(QXmlStreamReader& xml) {
    std::vector<TemplateLine> lines;
    // readNextStartElement returns false at the end tag of the enclosing element, which ends the
    // loop there.
    while (xml.readNextStartElement()) {
        if (xml.name() != u"line") {
            xml.skipCurrentElement();
            continue;
        }
        lines.push_back(readLine(xml));
    }
    return lines;
}

TemplateGrid readGrid(QXmlStreamReader& xml) {
    TemplateGrid g;
    const auto a = xml.attributes();
    for (const auto& w : a.value(QLatin1String("widths")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        g.widthsMm.push_back(w.trimmed().toDouble());
    g.align = parseAlign(a.value(QLatin1String("align")));
    g.frame = flag(a, "frame", true);
    g.fontSize = number(a, "font-size", 0);
    while (xml.readNextStartElement()) {
        if (xml.name() != u"row") {
            xml.skipCurrentElement();
            continue;
        }
        TemplateGridRow row;
        row.heightMm = number(xml.attributes(), "height", 5);
        while (xml.readNextStartElement()) {
            if (xml.name() != u"cell") {
                xml.skipCurrentElement();
                continue;
            }
            const auto ca = xml.attributes();
            TemplateGridCell c;
            // A span below 1 or not numeric becomes 1; "2.7" becomes 2 by truncation.
            c.span = std::max(1, static_cast<int>(number(ca, "span", 1)));
            c.align = parseAlign(ca.value(QLatin1String("align")));
            c.bold = flag(ca, "bold", false);
            // A cell without its own frame attribute takes the grid's.
            c.frame = flag(ca, "frame", g.frame);
            c.fontSize = number(ca, "font-size", 0);
            c.text = xml.readElementText();
            row.cells.push_back(c);
        }
        g.rows.push_back(row);
    }
    return g;
}

// "1-2", "3-", "4" or nothing: the first and last number, 0 for open.
void parseRange(const QString& text, int& first, int& last) {
    // Empty text leaves first and last as they are, 0 from the TemplateTable defaults, which means
    // open.
    if (text.isEmpty()) return;
    const auto dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        // "4" gives first = last = 4; for "3-" the part after the dash is empty and toInt gives 0,
        // so last stays open; "-5" gives 0 and 5.
        first = last = text.toInt();
        return;
    }
    first = text.left(dash).toInt();
    last = text.mid(dash + 1).toInt();
}

TemplateTable readTable(QXmlStreamReader& xml) {
    TemplateTable t;
    const auto a = xml.attributes();
    t.name = a.value(QLatin1String("name")).toString();
    parseRange(a.value(QLatin1String("rows")).toString(), t.firstRow, t.lastRow);
    parseRange(a.value(QLatin1String("columns")).toString(), t.firstColumn, t.lastColumn);
    t.cell = a.value(QLatin1String("cell")).toString();
    t.captionWidthMm = number(a, "caption-width", 60);
    t.numberWidthMm = number(a, "number-width", 0);
    t.mmPerPx = number(a, "mm-per-px", 0.3);
    t.fontSize = number(a, "font-size", 0);
    t.titleFontSize = number(a, "title-font-size", 0);
    t.minFontSize = number(a, "min-font-size", 4.5);
    t.lockedText = a.value(QLatin1String("locked-text")).toString();
    while (xml.readNextStartElement()) {
        if (xml.name() == u"heading") {
            t.heading = readLines(xml);
            continue;
        }
        if (xml.name() != u"band") {
            xml.skipCurrentElement();
            continue;
        }
        const auto ba = xml.attributes();
        TemplateBand b;
        b.dataset = ba.value(QLatin1String("dataset")).toString();
        // Only an attribute that is present replaces the defaults ID_ROW and GR, even when it is
        // present but empty.
        if (ba.hasAttribute(QLatin1String("row-field"))) b.rowField = ba.value(QLatin1String("row-field")).toString();
        b.caption = ba.value(QLatin1String("caption")).toString();
        b.number = ba.value(QLatin1String("number")).toString();
        if (ba.hasAttribute(QLatin1String("values"))) b.values = ba.value(QLatin1String("values")).toString();
        // A negative count is clamped to 0.
        b.blankRows = std::max(0, static_cast<int>(number(ba, "blank-rows", 0)));
        t.bands.push_back(b);
        // A band's children are not read; skipping moves the reader past its end tag.
        xml.skipCurrentElement();
    }
    return t;
}

TemplateBarcode readBarcode(QXmlStreamReader& xml) {
    TemplateBarcode b;
    const auto a = xml.attributes();
    b.name = a.value(QLatin1String("name")).toString();
    b.text = a.value(QLatin1String("text")).toString();
    b.xMm = number(a, "x", 0);
    b.yMm = number(a, "y", 0);
    b.sizeMm = number(a, "size", 15);
    // Any type other than code128, an absent one included, gives a QR code.
    b.type = a.value(QLatin1String("type")) == u"code128" ? BarcodeType::Code128 : BarcodeType::Qr;
    xml.skipCurrentElement();
    return b;
}

// Reads the objects of a designed page (or of its header or footer) until
// the end of the current element; other elements are handed to `other`.
template <typename Other>
std::vector<TemplateObject> readObjects(QXmlStreamReader& xml, Other&& other) {
    std::vector<TemplateObject> objects;
    // `other` must read or skip the element it is handed; otherwise the next readNextStartElement
    // would descend into that element's children.
    while (xml.readNextStartElement()) {
        TemplateObject o;
        const auto name = xml.name();
        if (name == u"line") {
            o.kind = TemplateObject::Kind::Line;
            o.line = readLine(xml);
        } else if (name == u"grid") {
            o.kind = TemplateObject::Kind::Grid;
            o.grid = readGrid(xml);
        } else if (name == u"table") {
            o.kind = TemplateObject::Kind::Table;
            o.table = readTable(xml);
        } else if (name == u"barcode") {
            o.kind = TemplateObject::Kind::Barcode;
            o.barcode = readBarcode(xml);
        } else {
            other(xml);
            continue;
        }
        objects.push_back(std::move(o));
    }
    return objects;
}

TemplatePage readPage(QXmlStreamReader& xml) {
    TemplatePage p;
    const auto a = xml.attributes();
    p.name = a.value(QLatin1String("name")).toString();
    p.data = a.value(QLatin1String("kind")) == u"data";
    // A data page is never visible whatever its visible attribute says, and its children are
    // skipped unread.
    p.visible = !p.data && flag(a, "visible", true);
    if (p.data) {
        xml.skipCurrentElement();
        return p;
    }
    // Unknown elements go to this lambda; inside a page header or footer anything that is not an
    // object is skipped, and a second page-header replaces the first.
    p.objects = readObjects(xml, [&p](QXmlStreamReader& x) {
        const auto skip = [](QXmlStreamReader& y) { y.skipCurrentElement(); };
        if (x.name() == u"page-header")
            p.header = readObjects(x, skip);
        else if (x.name() == u"page-footer")
            p.footer = readObjects(x, skip);
        else
            x.skipCurrentElement();
    });
    return p;
}

}  // namespace

ReportTemplate parseTemplate(const QByteArray& data) {
    QXmlStreamReader xml(data);
    // An empty document, a parse error before the first element, or a root other than report all
    // throw here.
    if (!xml.readNextStartElement() || xml.name() != u"report")
        throw std::runtime_error(xml.hasError() ? xml.errorString().toStdString() : "нет элемента report");
    ReportTemplate t;
    const auto a = xml.attributes();
    t.title = a.value(QLatin1String("title")).toString();
    t.landscape = a.value(QLatin1String("orientation")) == u"landscape";
    t.marginMm = number(a, "margin", 10);
    if (a.hasAttribute(QLatin1String("font-family"))) t.fontFamily = a.value(QLatin1String("font-family")).toString();
    t.fontSize = number(a, "font-size", 8);
    // Repeated page-header, page-footer, title or summary elements overwrite the earlier one,
    // while group and page elements append.
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == u"page-header") {
            t.pageHeader = readLines(xml);
        } else if (name == u"page-footer") {
            t.pageFooter = readLines(xml);
        } else if (name == u"title") {
            t.reportTitle = readLines(xml);
        } else if (name == u"summary") {
            t.summary = readLines(xml);
        } else if (name == u"group") {
            TemplateGroup g;
            g.field = xml.attributes().value(QLatin1String("field")).toString();
            while (xml.readNextStartElement()) {
                if (xml.name() == u"header")
                    g.header = readLines(xml);
                else
                    xml.skipCurrentElement();
            }
            t.groups.push_back(g);
        } else if (name == u"page") {
            t.pages.push_back(readPage(xml));
        } else if (name == u"columns") {
            const auto ca = xml.attributes();
            // The columns attributes are read before the loop below moves the reader to the
            // children.
            t.columnsHeaderHeightMm = number(ca, "header-height", 8);
            t.columnsFrame = flag(ca, "frame", true);
            t.columnsFontSize = number(ca, "font-size", 0);
            while (xml.readNextStartElement()) {
                if (xml.name() != u"column") {
                    xml.skipCurrentElement();
                    continue;
                }
                TemplateColumn c;
                const auto col = xml.attributes();
                c.widthMm = number(col, "width", 20);
                c.title = col.value(QLatin1String("title")).toString();
                c.align = parseAlign(col.value(QLatin1String("align")));
                // A column's text holds its [FIELD] markers as written; its attributes are taken
                // before the text is read.
                c.text = xml.readElementText();
                t.columns.push_back(c);
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // A parse error in the middle ends every loop early, because readNextStartElement returns
    // false, and is reported here, so a malformed file throws instead of yielding a partial
    // template.
    if (xml.hasError()) throw std::runtime_error(xml.errorString().toStdString());
    return t;
}

// Names come in page order, and within a page from the header, then the footer, then the objects;
// duplicates and empty names are kept.
QStringList ReportTemplate::barcodeNames() const {
    QStringList names;
    for (const auto& page : pages)
        for (const auto* list : {&page.header, &page.footer, &page.objects})
            for (const auto& o : *list)
                if (o.kind == TemplateObject::Kind::Barcode) names << o.barcode.name;
    return names;
}

namespace {

// Why a template file does not open, in the words the program uses for
// files elsewhere; Qt's own text only for what these do not cover.
QString openFailure(const QString& path, const QFile& file) {
    // Called only after the open has failed; the checks go from missing to folder to unreadable,
    // and Qt's message is used for any other cause.
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("файл или папка не найдены");
    if (info.isDir()) return QStringLiteral("это папка, а не файл");
    if (!info.isReadable()) return QStringLiteral("нет прав доступа");
    return file.errorString();
}

}  // namespace

ReportTemplate loadTemplate(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Не удалось открыть шаблон «%1»: %2").arg(path, openFailure(path, file)).toStdString());
    // Only std::runtime_error is caught and given the path; other exceptions pass through
    // unchanged.
    try {
        return parseTemplate(file.readAll());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(
            QStringLiteral("Шаблон «%1» не читается: %2").arg(path, QString::fromStdString(e.what())).toStdString());
    }
}

}  // namespace kmt3::reports
