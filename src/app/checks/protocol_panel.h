#pragma once

#include "core/checks/protocol_record.h"
#include "reports/rendered_report.h"

#include <QFrame>

#include <vector>

class QTreeWidget;
class QToolBar;
class QAction;

namespace kmt3::reports {
class ReportPreview;
}

namespace kmt3::app {

// The control protocol at the bottom of the main window: a tool bar (print,
// export to text, close), the rendered protocol, and beside it the list of
// violations, each of which leads to its cell.
class ProtocolPanel : public QFrame {
    Q_OBJECT
public:
    explicit ProtocolPanel(QWidget* parent = nullptr);

    // `institutionNames` (one per record) lead each violation of the list;
    // empty when the protocol is of one institution.
    void showProtocol(reports::RenderedReport report, std::vector<checks::ProtocolRecord> records,
                      const QStringList& institutionNames);
    void clear();
    reports::ReportPreview* preview() const { return frxPreview1; }
    QTreeWidget* violations() const { return list_; }
    const std::vector<checks::ProtocolRecord>& records() const { return records_; }

    // "Печать", export to text, close.
    void ToolButton1Click();
    // Writes the protocol as text into the file; false when it cannot.
    bool exportText(const QString& path);
    void ToolButton6Click();

signals:
    void closeRequested();
    void violationActivated(const kmt3::checks::ProtocolRecord& record);

private:
    reports::ReportPreview* frxPreview1;
    QTreeWidget* list_;
    std::vector<checks::ProtocolRecord> records_;
};

}  // namespace kmt3::app
