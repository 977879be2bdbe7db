/*
 * Builds the reports dialog from three radio groups and a title-page check box, and turns their
 * state into a print request. The button ids of the type and study-form groups serve as the
 * document type and as the index into the study-form table, so the order of the label lists is
 * what links them. "Просмотр" renders the printed form from that request under a wait cursor and
 * opens the result in a modal preview; when rendering does not succeed, no preview opens.
 */
#include "app/reports/reports_window.h"

#include "app/help/help_window.h"
#include "app/reports/report_preview_window.h"
#include "app/ui/user_dialogs.h"
#include "front/printed_form_report.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace kmt3::app {

// The database and the form description are kept as references, so both must outlive the dialog.
ReportsWindow::ReportsWindow(const db::Database& db, const form::FormDescription& description, ProgramFolder folder,
                             int institution, int head, bool branchDatabase, QWidget* parent)
    : QDialog(parent), db_(db), description_(description), folder_(std::move(folder)), institution_(institution),
      head_(head) {
    setObjectName(QStringLiteral("TfrmReports"));
    setWindowTitle(QStringLiteral("Отчеты"));
    setProperty("helpTopic", QStringLiteral("print.html"));

    auto* typeBox = new QGroupBox(QStringLiteral("Тип документа"), this);
    typeBox->setObjectName(QStringLiteral("Report_Type"));
    auto* typeLayout = new QHBoxLayout(typeBox);
    type_ = new QButtonGroup(this);
    // A label's position here is its button id, which request() casts straight to
    // print::DocumentType, so the list must follow that enum's order.
    const QStringList types = {QStringLiteral("Отчет"), QStringLiteral("Свод"), QStringLiteral("Пустой бланк")};
    for (int i = 0; i < types.size(); ++i) {
        auto* b = new QRadioButton(types[i], typeBox);
        b->setObjectName(QStringLiteral("Report_Type_%1").arg(i));
        type_->addButton(b, i);
        typeLayout->addWidget(b);
    }
    type_->button(0)->setChecked(true);
    // A branch's database makes no summary.
    type_->button(static_cast<int>(print::DocumentType::Summary))->setVisible(!branchDatabase);

    voBox_ = new QGroupBox(QStringLiteral("Форма обучения"), this);
    voBox_->setObjectName(QStringLiteral("Report_VO"));
    auto* voLayout = new QVBoxLayout(voBox_);
    vo_ = new QButtonGroup(this);
    // The order must match kStudyFormChoices, which request() indexes by the checked button's id.
    const QStringList items = {QStringLiteral("Очное обучение"), QStringLiteral("Очно-заочное (вечернее) обучение "),
                               QStringLiteral("Заочное обучение"), QStringLiteral("Экстернат"),
                               QStringLiteral("Сведения об учреждении (без разбивки по формам обучения)")};
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], voBox_);
        b->setObjectName(QStringLiteral("Report_VO_%1").arg(i));
        vo_->addButton(b, i);
        voLayout->addWidget(b);
    }
    vo_->button(0)->setChecked(true);

    title_ = new QCheckBox(QStringLiteral("Титульный лист"), this);
    title_->setObjectName(QStringLiteral("PrintTitul"));
    title_->setChecked(true);

    show_ = new QPushButton(QStringLiteral("Просмотр"), this);
    show_->setObjectName(QStringLiteral("btnShowRep"));
    show_->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(show_);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(typeBox);
    layout->addWidget(voBox_);
    layout->addWidget(title_);
    layout->addLayout(buttons);
    // The size is taken once all controls are laid out, so the dialog is fixed to what they need
    // and cannot be resized.
    setFixedSize(sizeHint());

    installHelpKey(this, folder_);
    // idClicked fires only on the user's clicks, so typeChanged does not run for the initial
    // check; the starting state already agrees with it, since a report needs every control
    // enabled.
    connect(type_, &QButtonGroup::idClicked, this, &ReportsWindow::typeChanged);
    connect(show_, &QPushButton::clicked, this, &ReportsWindow::showReport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void ReportsWindow::typeChanged() {
    const bool blank = type_->checkedId() == static_cast<int>(print::DocumentType::Blank);
    voBox_->setEnabled(!blank);
    // Disabling leaves the checked values alone, so request() still carries a study form and a
    // title flag for a blank.
    title_->setEnabled(!blank);
}

print::PrintRequest ReportsWindow::request() const {
    print::PrintRequest r;
    r.type = static_cast<print::DocumentType>(type_->checkedId());
    r.institution = institution_;
    r.head = head_;
    // Button 0 is checked at construction and the group is exclusive, so the id is always one of
    // the five table indexes.
    r.vo = print::kStudyFormChoices[static_cast<std::size_t>(vo_->checkedId())].vo;
    r.titlePage = title_->isChecked();
    return r;
}

void ReportsWindow::showReport() {
    reports::RenderedReport report;
    // The lambda fills report by reference; the preview opens only when guarded reports success.
    const bool ok = guarded(this, [&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor on every exit, including a throw from rendering.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        report = front::renderPrintedForm(folder_, db_, description_, request());
    });
    if (!ok) return;
    // The report is moved into the preview, which runs modally over this dialog.
    ReportPreviewWindow preview(std::move(report), this);
    installHelpKey(&preview, folder_);
    preview.exec();
}

}  // namespace kmt3::app
