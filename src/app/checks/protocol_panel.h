#pragma once

#include "core/checks/protocol_record.h"
#include "reports/rendered_report.h"
#include "reports/workbook.h"

#include <QFrame>

#include <functional>
#include <vector>

class QTreeWidget;
class QToolBar;
class QAction;

namespace kmt3::app {

class ReportPreview;

// The control protocol at the bottom of the main window: a tool bar (print,
// export to text, export to Excel, close), the rendered protocol, and beside
// it the list of violations, each of which leads to its cell.
class ProtocolPanel : public QFrame {
    Q_OBJECT
public:
    explicit ProtocolPanel(QWidget* parent = nullptr);

    // `where` (one per record) leads each violation of the list: the
    // institution, section and form of study.
    void showProtocol(reports::RenderedReport report, std::vector<checks::ProtocolRecord> records,
                      const QStringList& where);
    void clear();
    ReportPreview* preview() const { return preview_; }
    QTreeWidget* violations() const { return list_; }
    const std::vector<checks::ProtocolRecord>& records() const { return records_; }

    // "Печать": the printer dialog, then printing.
    void print();
    // Export to text: asks for the file, writes it (whole or not at all; a
    // failure is shown), opens it.
    void exportToText();
    // "Экспорт в Excel": the same with the workbook of the violations.
    void exportToExcel();
    // Makes the workbook of the violations shown (it reads their names).
    void setWorkbookSource(std::function<reports::Workbook(const std::vector<checks::ProtocolRecord>&)> source);

signals:
    void closeRequested();
    void violationActivated(const kmt3::checks::ProtocolRecord& record);

private:
    ReportPreview* preview_;
    QTreeWidget* list_;
    std::vector<checks::ProtocolRecord> records_;
    std::function<reports::Workbook(const std::vector<checks::ProtocolRecord>&)> workbookSource_;
};

}  // namespace kmt3::app
