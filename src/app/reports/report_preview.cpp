/*
 * Shows a RenderedReport in a QPrintPreviewWidget that draws onto a screen-resolution A4 printer.
 * Whenever the view asks for pages, paintRequested prints the report_ currently held into it. The
 * zoom the user chose, either fitted width or a factor, is kept in fitWidth_ and zoom_ and applied
 * again after every new report. The filter on the view's viewport handles Ctrl+wheel zoom and
 * refitting on resize. zoomChanged and pageChanged let the enclosing window update its labels.
 */
#include "app/reports/report_preview.h"

#include <QGraphicsView>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kmt3::app {

ReportPreview::ReportPreview(QWidget* parent)
    : QWidget(parent), printer_(std::make_unique<QPrinter>(QPrinter::ScreenResolution)) {
    printer_->setPageSize(QPageSize(QPageSize::A4));
    view_ = new QPrintPreviewWidget(printer_.get(), this);
    view_->setViewMode(QPrintPreviewWidget::SinglePageView);
    // The wheel and resize events arrive at the inner graphics view's viewport, not at the preview
    // widget, so the filter goes there; without it, Ctrl+wheel zoom and refitting on resize do not
    // happen.
    if (auto* graphics = view_->findChild<QGraphicsView*>()) graphics->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The pages are printed afresh on each repaint from report_, so setReport must store the
    // report before it asks for updatePreview.
    connect(view_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) { report_.print(*printer); });
    connect(view_, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::pageChanged);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(reports::RenderedReport report) {
    report_ = std::move(report);
    printer_->setPageOrientation(report_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The margins are zero and the page is full, so the report's own layout alone places
    // everything on the sheet.
    printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer_->setFullPage(true);
    view_->setViewMode(QPrintPreviewWidget::AllPagesView);
    view_->setViewMode(QPrintPreviewWidget::SinglePageView);
    view_->updatePreview();
    // A new report keeps the zoom the user chose and opens at its top.
    applyZoom();
    if (auto* graphics = view_->findChild<QGraphicsView*>()) {
        graphics->verticalScrollBar()->setValue(graphics->verticalScrollBar()->minimum());
        graphics->horizontalScrollBar()->setValue(graphics->horizontalScrollBar()->minimum());
    }
}

void ReportPreview::applyZoom() {
    if (fitWidth_) {
        view_->setZoomMode(QPrintPreviewWidget::FitToWidth);
    } else {
        view_->setZoomMode(QPrintPreviewWidget::CustomZoom);
        view_->setZoomFactor(zoom_);
    }
    emit zoomChanged();
}

void ReportPreview::fitWidth() {
    fitWidth_ = true;
    applyZoom();
}

void ReportPreview::actualSize() {
    fitWidth_ = false;
    zoom_ = 1.0;
    applyZoom();
}

void ReportPreview::zoomIn() {
    fitWidth_ = false;
    // The step starts from the view's actual factor, so from a fitted 0.8 one step in gives 1.0.
    // Repeated steps go 1.25, 1.5625 and so on, up to a cap of 4.0.
    zoom_ = std::min(4.0, view_->zoomFactor() * 1.25);
    applyZoom();
}

void ReportPreview::zoomOut() {
    fitWidth_ = false;
    // A step out divides by 1.25, with a floor of 0.25.
    zoom_ = std::max(0.25, view_->zoomFactor() / 1.25);
    applyZoom();
}

qreal ReportPreview::zoomFactor() const { return view_->zoomFactor(); }

// Example: a factor of 1.25 reads "125 %".
QString ReportPreview::zoomText() const { return QStringLiteral("%1 %").arg(qRound(zoomFactor() * 100)); }

int ReportPreview::currentPage() const { return view_->currentPage(); }

void ReportPreview::setCurrentPage(int page) {
    view_->setCurrentPage(page);
    emit pageChanged();
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event) {
    // A page fitted to the width takes another zoom when the view's size
    // changes; the preview fits it once the resize is handled.
    if (event->type() == QEvent::Resize && fitWidth_)
        QMetaObject::invokeMethod(this, &ReportPreview::zoomChanged, Qt::QueuedConnection);
    if (event->type() == QEvent::Wheel && (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta > 0) zoomIn();
        if (delta < 0) zoomOut();
        // Ctrl+wheel is consumed so the pages zoom without also scrolling.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReportPreview::clear() { setReport(reports::RenderedReport{}); }

void ReportPreview::scrollBy(int wheelDelta) {
    if (auto* graphics = view_->findChild<QGraphicsView*>()) {
        auto* bar = graphics->verticalScrollBar();
        // A wheel turned away from the user gives a positive delta, and subtracting it moves the
        // bar up. The scroll bar clamps values past either end.
        bar->setValue(bar->value() - wheelDelta);
    }
}

bool ReportPreview::printWithDialog() {
    // Printing uses its own high-resolution printer with the same A4 size and orientation, not the
    // screen-resolution printer the view draws on.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(report_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The result is false when the dialog is cancelled or when the report's print returns false.
    return report_.print(printer);
}

}  // namespace kmt3::app
