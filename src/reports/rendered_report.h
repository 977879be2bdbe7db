#pragma once

#include "reports/barcode.h"
#include "reports/report_template.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class QPainter;
class QPagedPaintDevice;

namespace kmt3::reports {

// One piece of text, or a barcode, on a page. Lengths in points (1/72 inch)
// from the page's top left corner.
struct PageItem {
    QRectF rect;
    QString text;  // of a barcode: what it encodes
    Align align = Align::Left;
    bool bold = false;
    double fontSize = 8;
    bool frame = false;
    bool wrap = false;
    // Words longer than the width break anywhere instead of running over.
    bool breakWords = false;
    std::shared_ptr<const BarcodeSymbol> barcode;  // set: the item is a barcode

    bool isBarcode() const { return barcode != nullptr; }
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
    // The pages as a PDF document.
    bool writePdf(QIODevice& out) const;
    // The pages as plain text: each line of items in reading order, cells of
    // a line joined by a tab, without frames, barcodes and empty lines.
    QString toText() const;
    // The pages as an RTF document: every item in a frame at its place on
    // its page, barcodes as pictures.
    QByteArray toRtf() const;
};

// An empty report on the template's sheet: A4, its orientation, title and
// font.
RenderedReport emptyReportFor(const ReportTemplate& tpl);

}  // namespace kmt3::reports
