#pragma once

#include "reports/rendered_report.h"

#include <QDialog>

class QLabel;

namespace kmt3::app {

class ReportPreview;

// The preview of a printed form: the pages with print, export (PDF, RTF,
// text, Excel), zoom and page navigation, and nothing else.
class ReportPreviewWindow : public QDialog {
    Q_OBJECT
public:
    ReportPreviewWindow(reports::RenderedReport report, QWidget* parent = nullptr);

    ReportPreview* preview() const { return preview_; }
    // Asks for a file and writes the pages into it; false when cancelled or
    // failed (the failure is shown).
    bool exportTo(reports::FileFormat format);

private:
    void updatePageLabel();

    ReportPreview* preview_;
    QLabel* pageLabel_;
};

}  // namespace kmt3::app
