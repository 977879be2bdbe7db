#include "reports/rendered_report.h"

#include "reports/text_measure.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <algorithm>
#include <map>

namespace kmt3::reports {

namespace {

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
    if (symbol.size.isEmpty()) return;
    const double scale = std::min(item.rect.width() / symbol.size.width(), item.rect.height() / symbol.size.height());
    const QSizeF drawn = symbol.size * scale;
    const QPointF origin(item.rect.center().x() - drawn.width() / 2, item.rect.center().y() - drawn.height() / 2);
    painter.fillRect(QRectF(origin, drawn), Qt::white);
    for (const auto& bar : symbol.bars)
        painter.fillRect(QRectF(origin + bar.topLeft() * scale, bar.size() * scale), Qt::black);
}

}  // namespace

void RenderedReport::paintPage(QPainter& painter, int page, const QRectF& target) const {
    if (page < 0 || page >= static_cast<int>(pages.size())) return;
    painter.save();
    painter.translate(target.topLeft());
    const double scale = std::min(target.width() / pageSize.width(), target.height() / pageSize.height());
    painter.scale(scale, scale);
    // Fonts are given in points; the painter already scales points to the
    // device, so the font's own conversion must not scale again.
    const double dpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 72.0;
    const double fontFactor = 72.0 / dpi;
    QPen framePen(Qt::black);
    framePen.setWidthF(0.5);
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
        if (item.text.isEmpty()) continue;
        painter.setFont(reportFont(fontFamily, item.fontSize * fontFactor, item.bold));
        painter.setPen(Qt::black);
        QTextOption option(alignFlags(item.align) | Qt::AlignVCenter);
        option.setWrapMode(!item.wrap         ? QTextOption::NoWrap
                           : item.breakWords ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                             : QTextOption::WordWrap);
        QString text = item.text;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        painter.drawText(item.rect.adjusted(kPadH, kPadV, -kPadH, -kPadV), text, option);
    }
    painter.restore();
}

bool RenderedReport::print(QPagedPaintDevice& device) const {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (int p = 0; p < static_cast<int>(pages.size()); ++p) {
        if (p > 0 && !device.newPage()) return false;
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
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    return print(writer);
}

QString RenderedReport::toText() const {
    QStringList lines;
    for (const auto& page : pages) {
        // Items whose tops meet form one line, read left to right.
        std::map<long, std::vector<const PageItem*>> rows;
        for (const auto& item : page.items) {
            if (item.isBarcode() || item.text.trimmed().isEmpty()) continue;
            rows[std::lround(item.rect.top() * 2)].push_back(&item);
        }
        for (auto& [top, items] : rows) {
            std::sort(items.begin(), items.end(),
                      [](const PageItem* a, const PageItem* b) { return a->rect.left() < b->rect.left(); });
            QStringList cells;
            for (const auto* i : items) cells << QString(i->text).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
            lines << cells.join(QLatin1Char('\t'));
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

RenderedReport emptyReportFor(const ReportTemplate& tpl) {
    RenderedReport report;
    report.title = tpl.title;
    report.landscape = tpl.landscape;
    report.fontFamily = tpl.fontFamily;
    const QSizeF a4(210 * kPointsPerMm, 297 * kPointsPerMm);
    report.pageSize = tpl.landscape ? a4.transposed() : a4;
    return report;
}

}  // namespace kmt3::reports
