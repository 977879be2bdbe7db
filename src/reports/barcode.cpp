/*
 * Encodes text with the zint library into a vector symbol, keeping only its dark rectangles, and
 * paints such a symbol into a grayscale PNG. encodeBarcode gives a BarcodeSymbol in zint's own
 * units, and barcodePng scales it by a whole number of pixels per unit. The zint symbol is held by
 * a unique_ptr whose deleter calls ZBarcode_Delete, so it is freed on every exit, the throws
 * included.
 */
#include "reports/barcode.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <zint.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace kmt3::reports {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

BarcodeSymbol encodeBarcode(const QString& text, BarcodeType type) {
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) throw std::runtime_error("zint: out of memory");
    symbol->symbology = type == BarcodeType::Qr ? BARCODE_QRCODE : BARCODE_CODE128;
    // DATA_MODE hands zint the UTF-8 bytes as they are, so it does not convert the input itself.
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    // Quiet zones are drawn into the vector, so the symbol's size includes the margins around the
    // bars.
    symbol->output_options |= BARCODE_QUIET_ZONES;
    if (type == BarcodeType::Qr) symbol->option_1 = 2;  // error correction level M
    const QByteArray bytes = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                     static_cast<int>(bytes.size()), 0);
    // Codes below ZINT_ERROR are warnings and still give a symbol; a missing vector is refused as
    // well.
    if (rc >= ZINT_ERROR || symbol->vector == nullptr)
        throw std::runtime_error(std::string("zint: ") + symbol->errtxt);
    BarcodeSymbol out;
    out.size = QSizeF(symbol->vector->width, symbol->vector->height);
    for (const zint_vector_rect* r = symbol->vector->rectangles; r != nullptr; r = r->next)
        if (r->colour == -1) out.bars.emplace_back(r->x, r->y, r->width, r->height);
    return out;
}

QByteArray barcodePng(const BarcodeSymbol& symbol, int pixelsPerUnit) {
    // Example: a 25 by 25 unit symbol at 4 pixels per unit makes a 100 by 100 pixel image.
    QImage image((symbol.size * pixelsPerUnit).toSize(), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    constexpr int kDotsPerMeterAt96Dpi = 3780;
    image.setDotsPerMeterX(kDotsPerMeterAt96Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt96Dpi);
    {
        QPainter p(&image);
        p.scale(pixelsPerUnit, pixelsPerUnit);
        for (const auto& bar : symbol.bars) p.fillRect(bar, Qt::black);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace kmt3::reports
