#include "app/entry/section_page.h"

#include "app/entry/data_rows_model.h"
#include "app/widgets/form_grid.h"
#include "core/form/codes.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

namespace kmt3::app {

SectionPage::SectionPage(const PageEnv& env, const form::SectionInfo& section, QWidget* parent)
    : QWidget(parent), env_(env), section_(section) {}

void SectionPage::addStudyFormGroup(QBoxLayout* layout) {
    const auto& forms = section_.studyForms;
    if (forms.empty()) return;
    const int items = static_cast<int>(forms.size());
    auto* box = new QGroupBox(QStringLiteral("Выберите форму обучения"), this);
    box->setObjectName(QStringLiteral("RadioGroup_%1").arg(section_.id));
    box->setFixedHeight(45);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 0, 8, 0);
    radio_ = new QButtonGroup(this);
    for (int i = 0; i < items; ++i) {
        auto* b = new QRadioButton(QString::fromStdString(forms[static_cast<std::size_t>(i)].item), box);
        radio_->addButton(b, forms[static_cast<std::size_t>(i)].vo);
        row->addWidget(b, 1);
    }
    // A group of one item still spreads like a group of four columns.
    for (int i = items; i < 4 && items > 1; ++i) row->addStretch(1);
    if (items == 1) row->addStretch(3);
    radio_->button(forms.front().vo)->setChecked(true);
    connect(radio_, &QButtonGroup::idClicked, this, [this] { emit pageChanged(); });
    layout->addWidget(box);
}

int SectionPage::studyForm() const {
    if (radio_ == nullptr) return form::kVoNone;
    return radio_->checkedId() > 0 ? radio_->checkedId() : section_.studyForms.front().vo;
}

void SectionPage::setStudyForm(int vo) {
    if (radio_ == nullptr) return;
    if (auto* b = radio_->button(vo)) b->setChecked(true);
}

void SectionPage::connectGrid(FormGrid* grid) {
    connect(grid, &FormGrid::left, this, &SectionPage::gridLeft);
    connect(grid, &FormGrid::pasteRequested, this, [this, grid](const QModelIndex& from, const QString& text) {
        grid->view()->endEdit();
        if (auto* model = qobject_cast<DataRowsModel*>(grid->model())) {
            const QString refused = model->paste(from, text);
            if (!refused.isEmpty()) emit pasteRefused(refused);
        }
    });
    if (auto* model = qobject_cast<DataRowsModel*>(grid->model())) {
        connect(model, &DataRowsModel::entryRefused, this, &SectionPage::refused);
        connect(model, &DataRowsModel::databaseError, this, &SectionPage::databaseError);
    }
}

}  // namespace kmt3::app
