/*
 * Drives the protocol panel at the bottom of the main window. It takes the records of a check run
 * for one institution, or those of a refused gate. It loads the protocol data set, rewrites its
 * row numbers from those records, renders it with the protocol template, and hands the report,
 * records and a location text for each record to the panel. Splitter moves and hiding update
 * height_, which sizes the panel when it is shown again. The panel's workbook source is bound to
 * this controller's database and form description. Each database or template step runs inside
 * guarded, and a false result stops the step.
 */
#include "app/checks/protocol_controller.h"

#include "app/checks/protocol_panel.h"
#include "app/checks/protocol_source.h"
#include "app/ui/user_dialogs.h"
#include "core/checks/check_messages.h"
#include "core/db/institutions.h"
#include "core/entry/dictionary.h"
#include "core/platform/paths.h"
#include "front/protocol_workbook.h"
#include "reports/report_renderer.h"

#include <QSplitter>

#include <algorithm>

#include <map>

namespace kmt3::app {

namespace {

// Built from the view's data and size, so the view need not end in a NUL.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

const QString kFormCaption = QStringLiteral("Форма № КМТ-3 (2012)");

}  // namespace

// The panel is the QObject parent, so the controller is destroyed with the panel.
ProtocolController::ProtocolController(db::Database& db, const form::FormDescription& description,
                                       ProgramFolder folder, ProtocolPanel* panel, QSplitter* splitter,
                                       QWidget* dialogParent)
    : QObject(panel),
      db_(db),
      description_(description),
      folder_(std::move(folder)),
      panel_(panel),
      splitter_(splitter),
      dialogParent_(dialogParent) {
    connect(panel_, &ProtocolPanel::closeRequested, this, &ProtocolController::hide);
    // The height the user drags the protocol to is kept for its next showing.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        // Only a visible panel's height is kept; a hidden panel's size would overwrite the last
        // real one.
        if (panel_->isVisible()) height_ = panel_->height();
    });
    connect(panel_, &ProtocolPanel::violationActivated, this, &ProtocolController::violationActivated);
    panel_->setWorkbookSource([this](const std::vector<checks::ProtocolRecord>& records) {
        return front::protocolWorkbook(db_, description_, records);
    });
}

void ProtocolController::showMessage(const Message& message) { app::showMessage(dialogParent_, message); }

void ProtocolController::runForInstitution(int institution) {
    // A negative institution or a closed database does nothing.
    if (institution < 0 || !db_.isOpen()) return;
    checks::CheckRunResult result;
    // A failed run leaves the protocol view untouched.
    if (!guarded(dialogParent_, [&] { result = checks::runChecksForInstitution(db_, institution); })) return;
    if (result.outcome == checks::CheckOutcome::NoData) {
        // The protocol view stays as it was.
        if (result.message) showMessage(*result.message);
        return;
    }
    // Any other outcome reaches showProtocol, even with no records; an empty data set then gives
    // the no-errors message.
    showProtocol(institution, false, result.records);
}

void ProtocolController::showRefusedGate(const checks::GateResult& gate) {
    if (gate.message) showMessage(*gate.message);
    // Institution -1 with allInstitutions set loads the protocol of every institution.
    if (gate.showProtocolOfAll) showProtocol(-1, true, gate.records);
}

void ProtocolController::hide() {
    // The height is saved before hiding, and clear() drops the records so a stale list item cannot
    // be activated.
    if (panel_->isVisible()) height_ = panel_->height();
    panel_->hide();
    panel_->clear();
}

// Builds the lead of a list line, for example "Name. Раздел 2.2. <label>. <entry>. ". Section and
// VO are used only when positive, and mid(2) drops the first two characters of the VO label. A
// dictionary value is used when non-zero; one without entry text shows its number.
QString ProtocolController::whereText(const checks::ProtocolRecord& r, const QString& institutionName) const {
    QString where;
    if (!institutionName.isEmpty()) where = institutionName + QStringLiteral(". ");
    if (r.section > 0) where += QStringLiteral("Раздел ") + QString::fromStdString(description_.sectionNumber(r.section)) + QStringLiteral(". ");
    if (r.vo > 0) where += QString::fromStdString(description_.voLabel(r.vo)).mid(2) + QStringLiteral(". ");
    if (r.dicVal != 0) {
        const std::string entry = entry::entryText(db_, r.dicVal);
        where += (entry.empty() ? QStringLiteral("Запись справочника %1").arg(r.dicVal) : QString::fromStdString(entry)) +
                 QStringLiteral(". ");
    }
    return where;
}

bool ProtocolController::showProtocol(int institution, bool allInstitutions, const checks::Protocol& records) {
    reports::Dataset data;
    // Loading and rewriting the strk column share one guarded step, so a failure in either shows
    // nothing.
    if (!guarded(dialogParent_, [&] {
            data = loadProtocol(db_, institution, allInstitutions);
            showRowsOfRecords(data, records, description_);
        }))
        return false;
    // An empty data set for one institution hides any earlier protocol and says there are no
    // errors; for all institutions it returns false silently.
    if (data.rows.empty()) {
        if (!allInstitutions) {
            // No protocol of an earlier run stays behind the message.
            if (panel_->isVisible()) hide();
            dialogs().message(dialogParent_, qs(checks::kNoErrorsMessage), qs(kMessageCaption),
                              UserDialogs::Icon::Information);
        }
        return false;
    }
    reports::ReportTemplate tpl;
    if (!guarded(dialogParent_,
                 [&] { tpl = reports::loadTemplate(QString::fromStdString(toUtf8(folder_.protocolTemplate()))); }))
        return false;
    std::map<int, QString> names;
    // Names are looked up only for the all-institutions view; an id missing from the map gives an
    // empty name through operator[].
    if (allInstitutions)
        for (const auto& e : db::listInstitutions(db_)) names[e.id] = QString::fromStdString(e.name);
    QStringList where;
    for (const auto& r : records) where << whereText(r, allInstitutions ? names[r.id] : QString());
    QMap<QString, QString> variables;
    variables.insert(QStringLiteral("FORM"), kFormCaption);
    panel_->showProtocol(reports::renderReport(tpl, data, variables), records, where);
    // The size is set only when the panel opens, so a panel already shown keeps the size the user
    // gave it. With a splitter 800 high and a handle 5 wide, total is 795: height_ 192 gives sizes
    // {603, 192}, and height_ 700 is cut to 596, giving {199, 596}.
    if (!panel_->isVisible()) {
        panel_->show();
        // The protocol opens as high as it was last (192 points at first),
        // leaving the pages a quarter of the room at least.
        const int total = splitter_->height() - splitter_->handleWidth();
        const int height = std::min(height_, total * 3 / 4);
        splitter_->setSizes({std::max(0, total - height), height});
    }
    return true;
}

}  // namespace kmt3::app
