/*
 * Provides the violation and blank icons and the shared base of section pages. That base covers
 * the study-form radio group, compact folding, handing marks to every model, and wiring grid
 * signals. A subclass builds its own layout, calls addStudyFormGroup, makeFoldable for its labels
 * and connectGrid for each grid. The base then re-emits grid and model events as its own signals,
 * and studyForm reads the checked radio button.
 */
#include "app/entry/section_page.h"

#include "app/entry/data_rows_model.h"
#include "app/entry/violation_marks.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/form_grid_delegate.h"
#include "core/form/codes.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>

namespace kmt3::app {

QIcon violationIcon() {
    // Built once. Every caller gets a copy of this one icon, and showsMark relies on those copies
    // sharing its cacheKey.
    static const QIcon icon = [] {
        QIcon made;
        for (const int side : {12, 16, 24}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            // The corner the marked cells carry, drawn large.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xD0, 0x00, 0x00));
            // A triangle in the top-right corner. For side 16 its points are (4, 1.6), (14.4, 1.6)
            // and (14.4, 12).
            painter.drawPolygon(QPolygonF({QPointF(side * 0.25, side * 0.1), QPointF(side * 0.9, side * 0.1),
                                           QPointF(side * 0.9, side * 0.75)}));
            painter.end();
            made.addPixmap(pixmap);
        }
        return made;
    }();
    return icon;
}

QIcon markIcon(bool marked) {
    // Transparent pixmaps of the same three sizes, so swapping icons never resizes a button or
    // tab.
    static const QIcon blank = [] {
        QIcon made;
        for (const int side : {12, 16, 24}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            made.addPixmap(pixmap);
        }
        return made;
    }();
    return marked ? violationIcon() : blank;
}

// Compares cache keys, not pixels. This works only because violationIcon hands out copies of one
// static icon.
bool showsMark(const QIcon& icon) { return icon.cacheKey() == violationIcon().cacheKey(); }

SectionPage::SectionPage(const PageEnv& env, const form::SectionInfo& section, QWidget* parent)
    : QWidget(parent), env_(env), section_(section) {}

void SectionPage::addStudyFormGroup(QBoxLayout* layout) {
    const auto& forms = section_.studyForms;
    if (forms.empty()) return;
    const int items = static_cast<int>(forms.size());
    auto* box = new QGroupBox(QStringLiteral("Выберите форму обучения"), this);
    // The object name carries the section id, for example "RadioGroup_4".
    box->setObjectName(QStringLiteral("RadioGroup_%1").arg(section_.id));
    // The title is kept in the accessible name so setCompact can restore it after blanking it.
    box->setAccessibleName(box->title());
    box->setFixedHeight(45);
    radioBox_ = box;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 0, 8, 0);
    radio_ = new QButtonGroup(this);
    for (int i = 0; i < items; ++i) {
        auto* b = new QRadioButton(QString::fromStdString(forms[static_cast<std::size_t>(i)].item), box);
        b->setToolTip(QStringLiteral("Alt+%1").arg(i + 1));
        b->setIcon(markIcon(false));
        // Button ids are the vo codes, not positions, so checkedId and button(vo) work directly
        // with vo values.
        radio_->addButton(b, forms[static_cast<std::size_t>(i)].vo);
        row->addWidget(b, 1);
    }
    // A group of one item still spreads like a group of four columns.
    for (int i = items; i < 4 && items > 1; ++i) row->addStretch(1);
    if (items == 1) row->addStretch(3);
    // The first form starts checked, so a fresh page already has a study form.
    radio_->button(forms.front().vo)->setChecked(true);
    // idClicked fires only on user clicks; setStudyForm's setChecked does not emit it. So only the
    // user's picks rebind the page.
    connect(radio_, &QButtonGroup::idClicked, this, [this] { emit pageChanged(); });
    layout->addWidget(box);
}

namespace {
// Dynamic property that makeFoldable sets and setCompact reads.
constexpr const char* kFoldable = "kmt3Foldable";
}  // namespace

void SectionPage::makeFoldable(QWidget* widget) { widget->setProperty(kFoldable, true); }

void SectionPage::setCompact(bool compact) {
    // Setting the same mode again changes nothing.
    if (compact == compact_) return;
    compact_ = compact;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property(kFoldable).toBool()) w->setVisible(!compact);
    for (FormGrid* grid : findChildren<FormGrid*>()) grid->setNameLines(compact ? 2 : 0);
    if (radioBox_ != nullptr) {
        // One line: the radio buttons without the group's title above them.
        radioBox_->setTitle(compact ? QString() : radioBox_->accessibleName());
        radioBox_->setFlat(compact);
        // The compact height follows the font: one text line plus 10 pixels.
        radioBox_->setFixedHeight(compact ? radioBox_->fontMetrics().height() + 10 : 45);
    }
}

int SectionPage::studyForm() const {
    if (radio_ == nullptr) return form::kVoNone;
    // With no positive checked id, the section's first form is used.
    return radio_->checkedId() > 0 ? radio_->checkedId() : section_.studyForms.front().vo;
}

void SectionPage::setStudyForm(int vo) {
    if (radio_ == nullptr) return;
    // An unknown vo leaves the current choice as it is.
    if (auto* b = radio_->button(vo)) b->setChecked(true);
}

void SectionPage::setMarks(const std::shared_ptr<const ViolationMarks>& marks) {
    for (auto* model : models())
        if (model != nullptr) model->setMarks(marks);
    if (radio_ == nullptr) return;
    for (QAbstractButton* b : radio_->buttons()) {
        // Null marks clear the mark on every button.
        const bool marked = marks != nullptr && marks->studyFormMarked(section_.id, radio_->id(b));
        // The icon is replaced only when its mark state changes.
        if (marked != showsMark(b->icon())) b->setIcon(markIcon(marked));
        b->setAccessibleDescription(marked ? QStringLiteral("есть нарушения") : QString());
    }
}

bool SectionPage::showsRefusedCells() const {
    for (const auto* model : models())
        if (model != nullptr && model->showsRefusedCells()) return true;
    return false;
}

void SectionPage::connectGrid(FormGrid* grid) {
    connect(grid, &FormGrid::left, this, &SectionPage::gridLeft);
    connect(grid->view()->gridDelegate(), &FormGridDelegate::valuePending, this, &SectionPage::valuePending);
    connect(grid->view()->gridDelegate(), &FormGridDelegate::keyRefused, this, &SectionPage::keyRefused);
    connect(grid->view(), &FormGridView::editorClosed, this, &SectionPage::editorClosed);
    // The open editor is ended, so its typed text is posted before the paste writes cells.
    connect(grid, &FormGrid::pasteRequested, this, [this, grid](const QModelIndex& from, const QString& text) {
        grid->view()->endEdit();
        // Only a DataRowsModel can paste; grids with any other model ignore the request.
        if (auto* model = qobject_cast<DataRowsModel*>(grid->model())) {
            const QString refused = model->paste(from, text);
            if (!refused.isEmpty()) emit pasteRefused(refused);
        }
    });
    if (auto* model = qobject_cast<DataRowsModel*>(grid->model())) {
        connect(model, &DataRowsModel::entryRefused, this, &SectionPage::refused);
        connect(model, &DataRowsModel::databaseError, this, &SectionPage::databaseError);
        // Rows that disappear make the window rebind the page, like a new form of study.
        connect(model, &DataRowsModel::rowsGone, this, &SectionPage::pageChanged);
    }
}

}  // namespace kmt3::app
