#include "app/reports/report_preview.h"

#include <QGraphicsView>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kmt3::app {

ReportPreview::ReportPreview(QWidget* parent)
    : QWidget(parent), printer_(std::make_unique<QPrinter>(QPrinter::ScreenResolution)) {
    printer_->setPageSize(QPageSize(QPageSize::A4));
    view_ = new QPrintPreviewWidget(printer_.get(), this);
    view_->setViewMode(QPrintPreviewWidget::SinglePageView);
    view_->setZoomMode(QPrintPreviewWidget::FitToWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(view_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) { report_.print(*printer); });
    connect(view_, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::viewChanged);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(reports::RenderedReport report) {
    report_ = std::move(report);
    printer_->setPageOrientation(report_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer_->setFullPage(true);
    view_->setViewMode(QPrintPreviewWidget::AllPagesView);
    view_->setViewMode(QPrintPreviewWidget::SinglePageView);
    view_->updatePreview();
    view_->setZoomMode(QPrintPreviewWidget::FitToWidth);
}

void ReportPreview::clear() { setReport(reports::RenderedReport{}); }

void ReportPreview::scrollBy(int wheelDelta) {
    if (auto* graphics = view_->findChild<QGraphicsView*>()) {
        auto* bar = graphics->verticalScrollBar();
        bar->setValue(bar->value() - wheelDelta);
    }
}

void ReportPreview::zoomIn() { view_->zoomIn(); }

void ReportPreview::zoomOut() { view_->zoomOut(); }

void ReportPreview::fitToWidth() { view_->fitToWidth(); }

double ReportPreview::zoomFactor() const { return view_->zoomFactor(); }

int ReportPreview::currentPage() const { return view_->currentPage(); }

void ReportPreview::setCurrentPage(int page) {
    view_->setCurrentPage(page);
    emit viewChanged();
}

bool ReportPreview::printWithDialog() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(report_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    return report_.print(printer);
}

}  // namespace kmt3::app
