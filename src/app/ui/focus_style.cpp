#include "app/ui/focus_style.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace kmt3::app {

namespace {

class ClearFocusStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) {
            drawFocusFrame(option, painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A field with the keyboard: a frame as clear as any other control's.
        if ((element == PE_PanelLineEdit || element == PE_FrameLineEdit) && (option->state & State_HasFocus) &&
            option->rect.height() > 12)
            drawFocusFrame(option, painter);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // The bar's buttons and the lists' drop-down fields draw none of their own.
        if ((control == CC_ToolButton || control == CC_ComboBox) && (option->state & State_HasFocus))
            drawFocusFrame(option, painter);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // Room for the frame around a focused cell's text.
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return std::max(2, QProxyStyle::pixelMetric(metric, option, widget));
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    static void drawFocusFrame(const QStyleOption* option, QPainter* painter) {
        const bool over = option->state & State_Selected;
        QColor color = option->palette.color(over ? QPalette::HighlightedText : QPalette::Highlight);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->drawRect(QRectF(option->rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }
};

}  // namespace

void useClearFocusStyle() {
    if (dynamic_cast<ClearFocusStyle*>(QApplication::style()) != nullptr) return;
    // The proxy takes the platform's style over (and deletes it with itself).
    QApplication::setStyle(new ClearFocusStyle(QApplication::style()->name()));
}

}  // namespace kmt3::app
