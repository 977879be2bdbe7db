/*
 * Builds a section page from a FixedPageDesign: a heading, the study-form group, and one tab per
 * design.inner entry. A tab with a non-zero row gets a speciality grid, and row 0 gets the totals
 * grid; in section 5 that tab also gets an appendix grid below it in a splitter. Speciality grids
 * and models are pushed in creation order and looked up by the current tab index. Cell locking and
 * shading come from entry::fixedPageCellRule through cellState. bind loads only the rows of the
 * tab shown, and a successful deletion emits specialityRowsChanged.
 */
#include "app/entry/fixed_page.h"

#include "app/entry/classifier_window.h"
#include "app/entry/data_rows_model.h"
#include "app/main/user_dialogs.h"
#include "app/entry/entry_rules.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/form_grid_delegate.h"
#include "core/entry/add_record.h"
#include "core/entry/data_rows.h"
#include "core/entry/row_rules.h"
#include "core/entry/speciality_rows.h"
#include "core/form/codes.h"
#include "core/form/fields.h"

#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kmt3::app {

namespace {

QLabel* boldLabel(const QString& text, QWidget* parent, bool centred) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setWordWrap(true);
    if (centred) {
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(25);
    }
    return label;
}

// showX takes precedence over shaded. For example, showX with shaded gives ShadedX, shaded alone
// gives Shaded, and neither gives None. locked passes through unchanged.
CellState cellState(const entry::CellRule& rule) {
    const CellShade shade = rule.showX ? CellShade::ShadedX : rule.shaded ? CellShade::Shaded : CellShade::None;
    return CellState{shade, rule.locked};
}

// Sections without an entry get an empty name. Section 5 picks its name by row: 1, 2, or any other
// row.
QString gridName(int section, int row) {
    switch (section) {
    case 3: return QStringLiteral("DBGridEh46");
    case 4: return QStringLiteral("DBGridEh74");
    case 5: return row == 1 ? QStringLiteral("DBGridEh11") : row == 2 ? QStringLiteral("DBGridEh3")
                                                                       : QStringLiteral("DBGridEh15");
    case 12: return QStringLiteral("DBGridEh28");
    case 13: return QStringLiteral("DBGridEh100");
    default: return {};
    }
}

}  // namespace

FixedPage::FixedPage(const PageEnv& env, const FixedPageDesign& design, QWidget* parent)
    : SectionPage(env, design.section, design.tabCaption, parent), design_(design) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(boldLabel(design.heading, this, true));
    addStudyFormGroup(layout, design.studyForms);
    inner_ = new QTabWidget(this);
    for (std::size_t i = 0; i < design.inner.size(); ++i)
        inner_->addTab(makeInnerPage(design.inner[i], static_cast<int>(i)), design.inner[i].caption);
    layout->addWidget(inner_, 1);
    connect(inner_, &QTabWidget::currentChanged, this, [this] { emit pageChanged(); });
}

// When speciality is false, the masks from the description are kept. When it is true, each mask is
// replaced: "0" up to GR26 and empty above it, so GR26 gets "0" and GR27 gets none.
std::vector<GridColumn> FixedPage::valueColumns(bool speciality) const {
    // The value columns with their titles and widths are those of the form
    // description; speciality rows count persons, whole numbers up to GR26.
    std::vector<GridColumn> list;
    for (auto& c : columnsFromDescription(env_.description.columns(design_.section))) {
        if (c.kind != GridColumn::Kind::Value) continue;
        if (speciality) c.mask = c.valueColumn <= 26 ? QStringLiteral("0") : QString();
        list.push_back(std::move(c));
    }
    return list;
}

QWidget* FixedPage::makeInnerPage(const FixedInnerPage& page, int index) {
    auto* w = new QWidget(inner_);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(2, 4, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(boldLabel(page.rowCaption, w, false));
    layout->addWidget(new QLabel(kOkeiLine, w));
    // The grid is stored here, while its model is stored inside makeSpecialityGrid.
    if (page.row != 0) {
        auto* grid = makeSpecialityGrid(w, page.row);
        layout->addWidget(grid, 1);
        specialityGrids_.push_back(grid);
        return w;
    }
    (void)index;
    totalsGrid_ = makeTotalsGrid(w);
    // Only section 5 has an appendix under its totals.
    if (design_.section != 5) {
        layout->addWidget(totalsGrid_, 1);
        return w;
    }
    // Section 2.1.3: the appendix rows under the totals.
    auto* splitter = new QSplitter(Qt::Vertical, w);
    splitter->addWidget(totalsGrid_);
    appendixModel_ = new DataRowsModel(env_.db, env_.description, this);
    // Three fixed appendix columns: the name, the row number, and GR4, whose default mask is "0".
    GridColumn name{GridColumn::Kind::RowName, 0, QStringLiteral(" |1"), 419, Qt::AlignLeft | Qt::AlignVCenter, {}, true, true};
    GridColumn num{GridColumn::Kind::RowNumDisplay, 0, QStringLiteral("№ строки|2"), 45, Qt::AlignCenter, {}, true, true};
    GridColumn gr4{GridColumn::Kind::Value, 4, QStringLiteral(" | "), 80, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"), false, false};
    // The mask of GR4 becomes the display format of a matching appendix column with typeCol 2 and
    // value column 4; if several match, the last one wins.
    for (const auto& d : env_.description.appendixColumns(5))
        if (d.typeCol == 2 && form::valueColumnNumber(d.field) == 4) gr4.mask = QString::fromStdString(d.displayFormat);
    appendixModel_->setColumns({name, num, gr4});
    appendixGrid_ = new FormGrid(splitter);
    appendixGrid_->setObjectName(QStringLiteral("DBGridEh47"));
    appendixGrid_->setModel(appendixModel_);
    for (std::size_t i = 0; i < appendixModel_->columns().size(); ++i)
        appendixGrid_->setColumnWidth(static_cast<int>(i), appendixModel_->columns()[i].width);
    appendixGrid_->setFrozenColumns(2);
    connectGrid(appendixGrid_);
    splitter->addWidget(appendixGrid_);
    // These are only the starting sizes of the two panes; the user can move the divider.
    splitter->setSizes({300, 200});
    layout->addWidget(splitter, 1);
    return w;
}

// The footer shows "X" in every value column for which specialityFooterShowsX is true for this
// section.
FormGrid* FixedPage::makeSpecialityGrid(QWidget* parent, int row) {
    auto* model = new DataRowsModel(env_.db, env_.description, this);
    std::vector<GridColumn> columns;
    columns.push_back(GridColumn{GridColumn::Kind::DicName, 0, design_.dicColumnTitle, design_.dicColumnWidth,
                                 Qt::AlignLeft | Qt::AlignVCenter, {}, true, true});
    for (auto& c : valueColumns(true)) columns.push_back(c);
    model->setColumns(std::move(columns));
    std::map<int, QString> fixedFooter;
    for (const auto& c : model->columns())
        if (c.kind == GridColumn::Kind::Value && entry::specialityFooterShowsX(design_.section, c.valueColumn))
            fixedFooter[c.valueColumn] = QStringLiteral("X");
    const int sectionId = design_.section;
    // The rule ignores the row and passes 0 as its row, so every speciality row of a section gets
    // the same state in a given column.
    model->setCellRule([sectionId](const entry::DataRow&, int, int valueColumn) {
        return cellState(entry::fixedPageCellRule(sectionId, entry::FixedGrid::Speciality, 0, valueColumn));
    });
    model->setFooter(QStringLiteral("Итого"), fixedFooter);
    auto* grid = new FormGrid(parent);
    const QString name = gridName(design_.section, row);
    // Section 5 uses the names from gridName; other sections build "DBGrid_<section>_R<row>", for
    // example "DBGrid_3_R2".
    grid->setObjectName(design_.section == 5 ? name : QStringLiteral("DBGrid_%1_R%2").arg(design_.section).arg(row));
    grid->setModel(model);
    for (std::size_t i = 0; i < model->columns().size(); ++i)
        grid->setColumnWidth(static_cast<int>(i), model->columns()[i].width);
    grid->setFrozenColumns(design_.freezeDicColumn ? 1 : 0);
    grid->setFooterVisible(true);
    const int section = design_.section;
    // This filter looks only at the typed character and the section, not at the text the editor
    // would hold.
    grid->view()->gridDelegate()->setKeyFilter([section](QChar c) { return filterKey(c, section); });
    connect(grid->view()->gridDelegate(), &FormGridDelegate::ellipsisClicked, this, &FixedPage::showRowMenu);
    specialityModels_.push_back(model);
    connectGrid(grid);
    return grid;
}

// The columns are the row name (250 pixels), the row number (45 pixels), and then the value
// columns with the masks from the description.
FormGrid* FixedPage::makeTotalsGrid(QWidget* parent) {
    totalsModel_ = new DataRowsModel(env_.db, env_.description, this);
    std::vector<GridColumn> columns;
    columns.push_back(GridColumn{GridColumn::Kind::RowName, 0, design_.rowNameTitle, 250,
                                 Qt::AlignLeft | Qt::AlignVCenter, {}, true, true});
    columns.push_back(GridColumn{GridColumn::Kind::RowNumDisplay, 0, QStringLiteral("№ строки|2"), 45, Qt::AlignCenter,
                                 {}, true, true});
    for (auto& c : valueColumns(false)) columns.push_back(c);
    totalsModel_->setColumns(std::move(columns));
    auto* grid = new FormGrid(parent);
    grid->setObjectName(gridName(design_.section, 0));
    grid->setModel(totalsModel_);
    for (std::size_t i = 0; i < totalsModel_->columns().size(); ++i)
        grid->setColumnWidth(static_cast<int>(i), totalsModel_->columns()[i].width);
    grid->setFrozenColumns(2);
    const int section = design_.section;
    grid->view()->gridDelegate()->setKeyFilter([section](QChar c) { return filterKey(c, section); });
    // The row rules: rows computed from speciality rows are never typed.
    const auto& description = env_.description;
    // The rule holds a reference to env_.description, so the description must outlive the model.
    // The printed row number comes from the row's display text; when the description has no such
    // row, the stored row number is used instead.
    totalsModel_->setCellRule([section, &description](const entry::DataRow& row, int, int valueColumn) {
        const auto* r = description.row(section, row.key.row);
        const int printed = r != nullptr ? entry::printedRowNumber(r->display) : row.key.row;
        return cellState(entry::fixedPageCellRule(section, entry::FixedGrid::Totals, printed, valueColumn));
    });
    connectGrid(grid);
    return grid;
}

int FixedPage::innerIndex() const { return inner_->currentIndex(); }

void FixedPage::setInnerIndex(int index) { inner_->setCurrentIndex(index); }

bool FixedPage::onSpecialityPage() const { return currentRow() != 0; }

int FixedPage::currentRow() const {
    const int i = inner_->currentIndex();
    // A position outside design.inner counts as row 0, the totals page.
    return i >= 0 && i < static_cast<int>(design_.inner.size()) ? design_.inner[static_cast<std::size_t>(i)].row : 0;
}

FormGrid* FixedPage::specialityGrid(int innerIndex) const {
    return innerIndex >= 0 && innerIndex < static_cast<int>(specialityGrids_.size())
               ? specialityGrids_[static_cast<std::size_t>(innerIndex)]
               : nullptr;
}

DataRowsModel* FixedPage::specialityModel(int innerIndex) const {
    return innerIndex >= 0 && innerIndex < static_cast<int>(specialityModels_.size())
               ? specialityModels_[static_cast<std::size_t>(innerIndex)]
               : nullptr;
}

// Splits the rows the same way as DesignedPage::bind: the copy to the appendix comes before the
// move into the main list, and rows between maxMain and minAppendix go to neither list.
void FixedPage::bind(int institution, int vo) {
    boundInstitution_ = institution;
    boundVo_ = vo;
    const int section = design_.section;
    const int row = currentRow();
    if (row == 0) {
        entry::addRecord(env_.db, institution, form::kFormId, section, vo);
        auto rows = entry::loadTotalRows(env_.db, institution, form::kFormId, vo, section);
        const int maxMain = env_.description.maxMainRow(section);
        const int minAppendix = env_.description.minAppendixRow(section);
        std::vector<DataRowsModel::Row> main, appendix;
        for (auto& r : rows) {
            if (appendixModel_ != nullptr && minAppendix > 0 && r.key.row >= minAppendix)
                appendix.push_back({r, {}});
            if (r.key.row <= maxMain) main.push_back({std::move(r), {}});
        }
        totalsModel_->setRows(std::move(main));
        if (appendixModel_ != nullptr) appendixModel_->setRows(std::move(appendix));
        return;
    }
    // Uses the model at the current tab position, which is filled with that tab's row.
    auto* model = specialityModel(innerIndex());
    std::vector<DataRowsModel::Row> list;
    for (auto& s : entry::loadSpecialityRows(env_.db, institution, form::kFormId, vo, section, row))
        list.push_back({std::move(s.data), QString::fromStdString(s.kodName)});
    model->setRows(std::move(list));
}

void FixedPage::showRowMenu(const QModelIndex& index, const QPoint& globalPos) {
    if (auto* grid = specialityGrid(innerIndex()); grid != nullptr && index.isValid())
        grid->view()->setCurrentIndex(index);
    QMenu menu(this);
    menu.addAction(QStringLiteral("Добавить запись"), this, &FixedPage::addNewRecClick)->setObjectName(QStringLiteral("AddNewRec"));
    menu.addAction(QStringLiteral("Удалить запись"), this, &FixedPage::delRecClick)->setObjectName(QStringLiteral("DelRec"));
    menu.exec(globalPos);
}

// entry::classifierPage picks the classifier from the section and the tab position. Each addition
// rebinds the page only if it was bound.
ClassifierWindow* FixedPage::createClassifier() {
    auto* window = new ClassifierWindow(env_.db, entry::classifierPage(design_.section, innerIndex()), boundInstitution_,
                                        boundVo_, this);
    connect(window, &ClassifierWindow::added, this, [this] {
        if (boundInstitution_ >= 0) bind(boundInstitution_, boundVo_);
    });
    return window;
}

void FixedPage::addNewRecClick() {
    if (boundInstitution_ < 0) return;
    ClassifierWindow* window = createClassifier();
    window->exec();
    delete window;
}

// The question is asked first; if the grid then has no usable current row, or a cell is being
// edited, nothing is deleted.
void FixedPage::delRecClick() {
    if (!dialogs().ask(this, QStringLiteral("Удалить запись?"), QStringLiteral("Сообщение"),
                       UserDialogs::Icon::Information, UserDialogs::Buttons::OkCancel))
        return;
    auto* grid = specialityGrid(innerIndex());
    auto* model = specialityModel(innerIndex());
    // While a value is being typed nothing is deleted.
    if (grid == nullptr || model == nullptr || grid->view()->isEditing()) return;
    const QModelIndex current = grid->view()->currentIndex();
    if (!current.isValid() || current.row() >= model->rowCount()) return;
    // Any std::exception from the deletion becomes databaseError, and specialityRowsChanged is
    // skipped.
    try {
        entry::deleteSpeciality(env_.db, model->rows()[static_cast<std::size_t>(current.row())].data.key);
    } catch (const std::exception& e) {
        emit databaseError(QString::fromUtf8(e.what()));
        return;
    }
    emit specialityRowsChanged();
}

void FixedPage::clear() {
    for (auto* m : specialityModels_) m->clear();
    totalsModel_->clear();
    if (appendixModel_ != nullptr) appendixModel_->clear();
}

// On a speciality tab only that tab's grid is listed; on the totals tab the totals grid is listed,
// followed by the appendix grid if there is one.
std::vector<FormGrid*> FixedPage::grids() const {
    std::vector<FormGrid*> list;
    const int row = currentRow();
    if (row != 0) {
        list.push_back(specialityGrid(innerIndex()));
    } else {
        list.push_back(totalsGrid_);
        if (appendixGrid_ != nullptr) list.push_back(appendixGrid_);
    }
    return list;
}

}  // namespace kmt3::app
