#pragma once

#include "reports/rendered_report.h"

#include <QWidget>

#include <memory>

class QPrinter;
class QPrintPreviewWidget;

namespace kmt3::app {

// A rendered report shown page under page, fitted to the width, with no
// outline and no thumbnails.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Shows these pages instead of any earlier ones.
    void setReport(reports::RenderedReport report);
    void clear();
    const reports::RenderedReport& report() const { return report_; }
    bool isEmpty() const { return report_.pages.empty(); }
    int pageCount() const { return static_cast<int>(report_.pages.size()); }

    // Scrolls the pages by a mouse wheel's delta.
    void scrollBy(int wheelDelta);
    // The printer dialog, then printing. False when cancelled or failed.
    bool printWithDialog();

    // Zoom and page navigation (pages from 1).
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    double zoomFactor() const;
    int currentPage() const;
    void setCurrentPage(int page);

signals:
    // The page shown or the zoom changed.
    void viewChanged();

private:
    reports::RenderedReport report_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* view_;
};

}  // namespace kmt3::app
