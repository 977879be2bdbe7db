/*
 * Draws a laid-out report on a paint device and turns it into file bytes. paintPage scales the
 * page's point coordinates to a target rectangle and draws frames, wrapped text and barcodes item
 * by item. print calls it once per page, with a new device page between pages, and writePdf sets
 * up an A4 PDF writer and hands it to print. The page builders record each line and table as a
 * block beside its items, so toText can rebuild lines and tab-separated rows in reading order,
 * footers last. fileBytes picks the output by format, with UTF-8 text as the fallback.
 */
#include "reports/rendered_report.h"

#include "reports/text_measure.h"
#include "reports/workbook.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <algorithm>
#include <stdexcept>

namespace kmt3::reports {

namespace {

// Left and any value outside the switch fall through to AlignLeft.
Qt::Alignment alignFlags(Align a) {
    switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    case Align::Left: break;
    }
    return Qt::AlignLeft;
}

void paintBarcode(QPainter& painter, const PageItem& item) {
    const BarcodeSymbol& symbol = *item.barcode;
    // An empty symbol size would divide by zero in the scale below, so nothing is drawn.
    if (symbol.size.isEmpty()) return;
    // One scale for both axes fits the symbol inside the rect without distortion: a 100×50 symbol
    // in a 200×200 rect gets scale 2, is drawn 200×100 and is centred vertically.
    const double scale = std::min(item.rect.width() / symbol.size.width(), item.rect.height() / symbol.size.height());
    const QSizeF drawn = symbol.size * scale;
    const QPointF origin(item.rect.center().x() - drawn.width() / 2, item.rect.center().y() - drawn.height() / 2);
    // A white ground under the bars keeps them readable over anything drawn earlier at that spot.
    painter.fillRect(QRectF(origin, drawn), Qt::white);
    for (const auto& bar : symbol.bars)
        painter.fillRect(QRectF(origin + bar.topLeft() * scale, bar.size() * scale), Qt::black);
}

}  // namespace

void RenderedReport::paintPage(QPainter& painter, int page, const QRectF& target) const {
    // A page number out of range draws nothing.
    if (page < 0 || page >= static_cast<int>(pages.size())) return;
    painter.save();
    painter.translate(target.topLeft());
    // The smaller ratio keeps the page's shape; a target of another aspect leaves unused space at
    // its right or bottom, since drawing starts at the target's top left.
    const double scale = std::min(target.width() / pageSize.width(), target.height() / pageSize.height());
    painter.scale(scale, scale);
    // Fonts are given in points; the painter already scales points to the
    // device, so the font's own conversion must not scale again.
    const double dpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 72.0;
    // On a 600 dpi device the factor is 0.12, so an 8 pt item is set as a 0.96 pt font and the
    // painter's scale brings it back to 8 pt on paper.
    const double fontFactor = 72.0 / dpi;
    QPen framePen(Qt::black);
    framePen.setWidthF(0.5);
    // Items are drawn in stored order, so a later item paints over an earlier one.
    for (const auto& item : pages[static_cast<std::size_t>(page)].items) {
        if (item.isBarcode()) {
            paintBarcode(painter, item);
            continue;
        }
        if (item.frame) {
            painter.setPen(framePen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(item.rect);
        }
        // A frame with no text is drawn and nothing more.
        if (item.text.isEmpty()) continue;
        painter.setFont(reportFont(fontFamily, item.fontSize * fontFactor, item.bold));
        painter.setPen(Qt::black);
        QTextOption option(alignFlags(item.align) | Qt::AlignVCenter);
        option.setWrapMode(!item.wrap         ? QTextOption::NoWrap
                           : item.breakWords ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                             : QTextOption::WordWrap);
        QString text = item.text;
        // Unicode line separators let drawText break there while keeping one paragraph and one
        // alignment.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        // The text is inset by the same padding the layout subtracts when it measures heights.
        painter.drawText(item.rect.adjusted(kPadH, kPadV, -kPadH, -kPadV), text, option);
    }
    painter.restore();
}

bool RenderedReport::print(QPagedPaintDevice& device) const {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (int p = 0; p < static_cast<int>(pages.size()); ++p) {
        // The page opened by begin is the first; each later one needs newPage, and a failure stops
        // printing with false.
        if (p > 0 && !device.newPage()) return false;
        // The whole device area is the target, so each page fills what the device reports as its
        // size.
        const QRectF target(0, 0, device.width(), device.height());
        paintPage(painter, p, target);
    }
    return painter.end();
}

bool RenderedReport::writePdf(QIODevice& out) const {
    QPdfWriter writer(&out);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("KMT-3"));
    writer.setResolution(600);
    // With zero margins the device area is the full A4 sheet, matching the page size set by
    // emptyReportFor.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    return print(writer);
}

namespace {

// A text as one field or line of a text file: no soft hyphens, no line
// breaks or tabs of its own.
QString plainText(const QString& text) {
    QString t = text;
    // Soft hyphens only mark possible breaks, so they are dropped from plain text.
    t.remove(QChar(0x00AD));
    for (QChar& c : t)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QChar::LineSeparator) c = QLatin1Char(' ');
    return t.trimmed();
}

}  // namespace

void RenderedPage::addLine(PageItem item, bool footer) {
    items.push_back(std::move(item));
    PageBlock block;
    // The block keeps the item's index, which stays valid as more items are pushed.
    block.line = items.size() - 1;
    block.footer = footer;
    blocks.push_back(std::move(block));
}

void RenderedPage::startTable(std::vector<double> columnEdges, bool footer) {
    PageBlock block;
    block.table.columnEdges = std::move(columnEdges);
    block.footer = footer;
    blocks.push_back(std::move(block));
}

int RenderedPage::addRow(double top, double bottom) {
    // Writes into whatever block is last, so startTable must come first.
    auto& edges = blocks.back().table.rowEdges;
    // The first row also records its top, so n rows give n + 1 edges and the first row's index is
    // 0.
    if (edges.empty()) edges.push_back(top);
    edges.push_back(bottom);
    return static_cast<int>(edges.size()) - 2;
}

void RenderedPage::addCell(PageItem item, int column, int row, int columnSpan, int rowSpan) {
    items.push_back(std::move(item));
    blocks.back().table.cells.push_back(PageTable::Cell{items.size() - 1, column, row, columnSpan, rowSpan});
}

// A picture gets no block, so toText never sees it.
void RenderedPage::addPicture(PageItem item) { items.push_back(std::move(item)); }

std::vector<const PageBlock*> RenderedPage::readingOrder() const {
    std::vector<const PageBlock*> out;
    // Two passes: every flow block, then every footer block, each in the order added.
    for (const bool footer : {false, true})
        for (const auto& b : blocks)
            if (b.footer == footer) out.push_back(&b);
    return out;
}

QString RenderedReport::toText() const {
    QString out;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const RenderedPage& page = pages[p];
        if (p > 0) out += QStringLiteral("\f\n");
        bool afterTable = false;
        for (const PageBlock* block : page.readingOrder()) {
            if (block->line) {
                const QString line = plainText(page.items[*block->line].text);
                // An empty line neither prints nor resets afterTable, so two tables with only
                // empty lines between them still get one separating empty line.
                if (line.isEmpty()) continue;
                out += line + QLatin1Char('\n');
                afterTable = false;
                continue;
            }
            // Two tables one after the other are kept apart by an empty line.
            if (afterTable) out += QLatin1Char('\n');
            afterTable = true;
            const PageTable& table = block->table;
            // The grid starts all empty; a spanning cell fills only its starting position, leaving
            // empty fields for the rest it covers.
            std::vector<QStringList> rows(static_cast<std::size_t>(table.rowCount()),
                                          QStringList(table.columnCount(), QString()));
            for (const auto& cell : table.cells)
                rows[static_cast<std::size_t>(cell.row)][cell.column] = plainText(page.items[cell.item].text);
            for (const auto& row : rows) out += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
    }
    return out;
}

RenderedReport emptyReportFor(const ReportTemplate& tpl) {
    RenderedReport report;
    report.title = tpl.title;
    report.landscape = tpl.landscape;
    report.fontFamily = tpl.fontFamily;
    report.margin = tpl.marginMm * kPointsPerMm;
    // A4 is 210 × 297 mm, converted to points; landscape swaps width and height.
    const QSizeF a4(210 * kPointsPerMm, 297 * kPointsPerMm);
    report.pageSize = tpl.landscape ? a4.transposed() : a4;
    return report;
}

QByteArray fileBytes(const RenderedReport& report, FileFormat format) {
    switch (format) {
    case FileFormat::Pdf: {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!report.writePdf(buffer)) throw std::runtime_error("не удалось сформировать документ PDF");
        return bytes;
    }
    case FileFormat::Rtf: return report.toRtf();
    case FileFormat::Xlsx: return xlsxBytes(workbookOf(report));
    case FileFormat::Text: break;
    }
    // Text, and any format value outside the switch, come out as UTF-8.
    return report.toText().toUtf8();
}

}  // namespace kmt3::reports
