// RTF output of rendered pages. No library of the stack writes RTF, and
// what the pages need of it is small: every item becomes a frame at its
// place on its page (text in its frame, or a barcode as a PNG picture).

#include "reports/rendered_report.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace kmt3::reports {

namespace {

int twips(double points) { return static_cast<int>(std::lround(points * 20)); }

// Text in RTF: the control characters escaped, anything beyond ASCII as
// \uN followed by \'3f, the "?" a reader without Unicode shows (the
// fallback as a control word, so no reader takes the text after it along).
QByteArray escaped(const QString& text) {
    QByteArray out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\n' || u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
        } else if (u >= 0x20) {
            out += "\\u" + QByteArray::number(static_cast<int>(static_cast<std::int16_t>(u))) + "\\'3f";
        }
    }
    return out;
}

QByteArray frameStart(const QRectF& r) {
    return "{\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(r.left())) + "\\posy" +
           QByteArray::number(twips(r.top())) + "\\absw" + QByteArray::number(twips(r.width())) + "\\absh-" +
           QByteArray::number(twips(r.height())) + "\\nowrap";
}

QByteArray barcodePicture(const PageItem& item) {
    const BarcodeSymbol& symbol = *item.barcode;
    constexpr int kPixelsPerUnit = 4;
    QImage image((symbol.size * kPixelsPerUnit).toSize(), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.scale(kPixelsPerUnit, kPixelsPerUnit);
        for (const auto& bar : symbol.bars) p.fillRect(bar, Qt::black);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const double scale = std::min(item.rect.width() / symbol.size.width(), item.rect.height() / symbol.size.height());
    return "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
           QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(twips(symbol.size.width() * scale)) +
           "\\pichgoal" + QByteArray::number(twips(symbol.size.height() * scale)) + "\n" + png.toHex() + "}";
}

}  // namespace

QByteArray RenderedReport::toRtf() const {
    QByteArray out;
    out += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n";
    out += "{\\fonttbl{\\f0\\fswiss\\fcharset204 " + escaped(fontFamily) + ";}}\n";
    out += "{\\info{\\title " + escaped(title) + "}}\n";
    const QByteArray w = QByteArray::number(twips(pageSize.width()));
    const QByteArray h = QByteArray::number(twips(pageSize.height()));
    out += "\\paperw" + w + "\\paperh" + h + "\\margl0\\margr0\\margt0\\margb0" + (landscape ? "\\landscape" : "") + "\n";
    out += "\\sectd\\pgwsxn" + w + "\\pghsxn" + h + "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0" +
           (landscape ? "\\lndscpsxn" : "") + "\n";
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) out += "{\\pard\\plain\\fs2\\page\\par}\n";
        for (const auto& item : pages[p].items) {
            if (item.isBarcode()) {
                out += frameStart(item.rect) + "\\qc " + barcodePicture(item) + "\\par}\n";
                continue;
            }
            if (item.text.isEmpty() && !item.frame) continue;
            out += frameStart(item.rect);
            if (item.frame)
                out += "\\brdrt\\brdrs\\brdrw5\\brdrl\\brdrs\\brdrw5\\brdrb\\brdrs\\brdrw5\\brdrr\\brdrs\\brdrw5";
            out += item.align == Align::Center ? "\\qc" : item.align == Align::Right ? "\\qr" : "\\ql";
            out += "\\f0\\fs" + QByteArray::number(static_cast<int>(std::lround(item.fontSize * 2)));
            if (item.bold) out += "\\b";
            out += ' ' + escaped(item.text) + "\\par}\n";
        }
    }
    out += "}\n";
    return out;
}

}  // namespace kmt3::reports
