#include "app/entry/section_page.h"

#include "app/entry/data_rows_model.h"
#include "app/widgets/form_grid.h"
#include "core/form/codes.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

namespace kmt3::app {

SectionPage::SectionPage(const PageEnv& env, int sectionId, const QString& caption, QWidget* parent)
    : QWidget(parent), env_(env), sectionId_(sectionId), caption_(caption) {}

void SectionPage::addStudyFormGroup(QBoxLayout* layout, const QStringList& items) {
    auto* box = new QGroupBox(QStringLiteral("Выберите форму обучения"), this);
    box->setObjectName(QStringLiteral("RadioGroup_%1").arg(sectionId_));
    box->setFixedHeight(45);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 0, 8, 0);
    radio_ = new QButtonGroup(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        radio_->addButton(b, i);
        row->addWidget(b, 1);
    }
    // A group of one item still spreads like a group of four columns.
    for (int i = static_cast<int>(items.size()); i < 4 && items.size() > 1; ++i) row->addStretch(1);
    if (items.size() == 1) row->addStretch(3);
    radio_->button(0)->setChecked(true);
    connect(radio_, &QButtonGroup::idClicked, this, [this] { emit pageChanged(); });
    layout->addWidget(box);
}

int SectionPage::studyForm() const {
    if (radio_ == nullptr) return -1;
    return form::voFromRadioItem(radio_->checkedId());
}

void SectionPage::setStudyForm(int vo) {
    if (radio_ == nullptr) return;
    if (auto* b = radio_->button(form::radioItemFromVo(vo))) b->setChecked(true);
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
