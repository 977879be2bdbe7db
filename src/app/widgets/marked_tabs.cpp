/*
 * Keeps a true/false mark for each tab in the tab's own data and draws marked tabs with the same
 * red corner that FormGridDelegate draws on cells. The corner is painted over the tab after the
 * base painting, so the tab sizes do not change. The bar also frames the current tab when it has
 * focus. MarkedTabWidget installs this bar and passes its mark calls on to it.
 */
#include "app/widgets/marked_tabs.h"

#include "app/widgets/form_grid_delegate.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace kmt3::app {

MarkedTabBar::MarkedTabBar(QWidget* parent) : QTabBar(parent) {}

void MarkedTabBar::setMarked(int index, bool marked) {
    // An index out of range, or a mark that is already set, returns here, so nothing is repainted
    // and the accessible name stays as it is.
    if (index < 0 || index >= count() || this->marked(index) == marked) return;
    setTabData(index, marked);
    // A screen reader says the mark too.
    setAccessibleTabName(index, marked ? QString(tabText(index)).remove(QLatin1Char('&')) + QStringLiteral(", есть нарушения")
                                       : QString());
    update(tabRect(index));
}

bool MarkedTabBar::marked(int index) const { return tabData(index).toBool(); }

void MarkedTabBar::paintEvent(QPaintEvent* event) {
    QTabBar::paintEvent(event);
    QPainter painter(this);
    // The corner is drawn after the base painting so that it lies on top of the tab. It sits 1 px
    // below the tab's top edge and 3 px in from its right edge.
    for (int i = 0; i < count(); ++i)
        if (marked(i)) FormGridDelegate::paintViolationCorner(&painter, tabRect(i).adjusted(0, 1, -3, 0));
    // The keyboard on the tabs: the current one framed as clearly as any
    // other control with the focus.
    if (hasFocus() && currentIndex() >= 0) {
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        // The frame is inset 3 px on the left, top and right, and 2 px at the bottom.
        frame.rect = tabRect(currentIndex()).adjusted(3, 3, -3, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
}

MarkedTabWidget::MarkedTabWidget(QWidget* parent) : QTabWidget(parent), bar_(new MarkedTabBar(this)) {
    // The bar is installed in the constructor, before any tab is added.
    setTabBar(bar_);
}

void MarkedTabWidget::setTabMarked(int index, bool marked) { bar_->setMarked(index, marked); }

bool MarkedTabWidget::tabMarked(int index) const { return bar_->marked(index); }

}  // namespace kmt3::app
