#pragma once

#include "reports/report_template.h"

#include <QSizeF>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace kmt3::reports {

// One piece of text on a page. Lengths in points (1/72 inch) from the
// page's top left corner.
struct PageItem {
    QRectF rect;
    QString text;
    Align align = Align::Left;
    bool bold = false;
    double fontSize = 8;
    bool frame = false;
    bool wrap = false;
};

struct RenderedPage {
    std::vector<PageItem> items;
};

// A report laid out into pages, ready to be drawn on any device.
struct RenderedReport {
    QString title;
    QSizeF pageSize;  // points
    bool landscape = false;
    QString fontFamily;
    std::vector<RenderedPage> pages;

    // Draws one page so that it fills `target` (device coordinates).
    void paintPage(QPainter& painter, int page, const QRectF& target) const;
    // Prints every page on a printer or into a PDF file.
    bool print(QPagedPaintDevice& device) const;
    // The pages as plain text: each line of items in reading order, cells of
    // a line joined by a tab, without frames and empty lines.
    QString toText() const;
};

}  // namespace kmt3::reports
