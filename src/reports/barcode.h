#pragma once

#include "reports/report_template.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace kmt3::reports {

// A barcode as dark rectangles on a light ground, in the symbol's own units
// (quiet zone included), ready to be scaled onto a page.
struct BarcodeSymbol {
    QSizeF size;
    std::vector<QRectF> bars;
};

// Encodes the text (zint): QR code (error correction level M) or Code 128.
// Throws std::runtime_error with zint's message when the text cannot be
// encoded.
BarcodeSymbol encodeBarcode(const QString& text, BarcodeType type);

// The symbol as a PNG picture, `pixelsPerUnit` pixels to each of its units,
// at 96 pixels to the inch.
QByteArray barcodePng(const BarcodeSymbol& symbol, int pixelsPerUnit);

}  // namespace kmt3::reports
