#pragma once

#include "core/checks/check_run.h"
#include "core/db/database.h"
#include "core/form/form_description.h"
#include "core/platform/program_folder.h"

#include <QObject>

class QSplitter;
class QWidget;

namespace kmt3::app {

class ProtocolPanel;

// The control protocol of the main window: the run for one institution, the
// gates before output, and the panel at the bottom that shows the result.
class ProtocolController : public QObject {
    Q_OBJECT
public:
    // The panel sits in the lower part of `splitter`; `dialogParent` owns the
    // messages.
    ProtocolController(db::Database& db, const form::FormDescription& description, ProgramFolder folder,
                       ProtocolPanel* panel, QSplitter* splitter, QWidget* dialogParent);

    // "Протокол контроля": checks the institution and shows the protocol, or
    // the message that there is nothing to show.
    void runForInstitution(int institution);
    // A gate before output that refused: its message and, when it found
    // violations, the protocol of every institution.
    void showRefusedGate(const checks::GateResult& gate);
    void hide();

signals:
    // A violation of the list was picked: the window shows its cell.
    void violationActivated(const kmt3::checks::ProtocolRecord& record);

private:
    // Shows T_ERROR (of one institution or of all); false when
    // it has no row.
    bool showProtocol(int institution, bool allInstitutions, const checks::Protocol& records);
    void showMessage(const Message& message);
    QString whereText(const checks::ProtocolRecord& record, const QString& institutionName) const;

    db::Database& db_;
    const form::FormDescription& description_;
    ProgramFolder folder_;
    ProtocolPanel* panel_;
    QSplitter* splitter_;
    QWidget* dialogParent_;
    // The protocol's height, as it was last shown.
    int height_ = 192;
};

}  // namespace kmt3::app
