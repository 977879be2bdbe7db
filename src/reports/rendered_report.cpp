#include "reports/rendered_report.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <map>

namespace kmt3::reports {

namespace {

int alignFlags(Align a) {
    switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    case Align::Left: break;
    }
    return Qt::AlignLeft;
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
        if (item.frame) {
            painter.setPen(framePen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(item.rect);
        }
        if (item.text.isEmpty()) continue;
        QFont f(fontFamily);
        f.setPointSizeF(item.fontSize * fontFactor);
        f.setBold(item.bold);
        painter.setFont(f);
        painter.setPen(Qt::black);
        const int flags = alignFlags(item.align) | Qt::AlignVCenter | (item.wrap ? Qt::TextWordWrap : 0);
        painter.drawText(item.rect.adjusted(1.5, 1, -1.5, -1), flags, item.text);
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

QString RenderedReport::toText() const {
    QStringList lines;
    for (const auto& page : pages) {
        // Items whose tops meet form one line, read left to right.
        std::map<long, std::vector<const PageItem*>> rows;
        for (const auto& item : page.items) {
            if (item.text.trimmed().isEmpty()) continue;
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

}  // namespace kmt3::reports
