#pragma once

#include "reports/rendered_report.h"

#include <QWidget>

#include <memory>

class QPrinter;
class QPrintPreviewWidget;

namespace kmt3::app {

// A rendered report shown page under page, with no outline and no
// thumbnails, at its actual size unless the user zooms.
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

    // Zoom: the page's width fitted to the view, its actual size, or a step
    // in or out (also Ctrl and the mouse wheel over the pages).
    void fitWidth();
    void actualSize();
    void zoomIn();
    void zoomOut();
    // The zoom factor in use (1 = actual size), and as the zoom buttons say
    // it ("125 %").
    qreal zoomFactor() const;
    QString zoomText() const;

    // The page shown, from 1.
    int currentPage() const;
    void setCurrentPage(int page);

    // The printer dialog, then printing. False when cancelled or failed.
    bool printWithDialog();

signals:
    // The zoom in use changed: chosen, or fitted anew to the window's width.
    void zoomChanged();
    // The page shown changed, or the pages did.
    void pageChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyZoom();

    reports::RenderedReport report_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* view_;
    // The zoom the user chose: the page's width fitted, or a factor.
    bool fitWidth_ = false;
    qreal zoom_ = 1.0;
};

}  // namespace kmt3::app
