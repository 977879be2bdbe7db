/*
 * Builds the page of a section whose rows are split into speciality rows and total rows: a bold
 * heading, the study-form group, and a tab widget with one inner page per entry of the section
 * description's inner pages. Each speciality page gets its own grid and model, stored in
 * specialityGrids_ and specialityModels_ at its tab's position. The totals page puts nullptr in
 * both vectors, so every position still matches a tab, and holds the totals grid, plus an appendix
 * grid in a splitter when the section has an appendix. bind loads only the rows of the inner page
 * shown. The row menu, Insert and Delete lead to the classifier window or to deleting a speciality
 * row, and setMarks flags the tabs that hold violations.
 */
#include "app/entry/designed_page.h"

#include "app/entry/classifier_window.h"
#include "app/entry/data_entry.h"
#include "app/entry/violation_marks.h"
#include "app/entry/entry_rules.h"
#include "app/ui/user_dialogs.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/form_grid_delegate.h"
#include "app/widgets/marked_tabs.h"
#include "app/ui/plain_text.h"
#include "app/widgets/appendix_splitter.h"
#include "core/entry/add_record.h"
#include "core/entry/data_rows.h"
#include "core/form/codes.h"

#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kmt3::app {

namespace {

// Speciality rows count persons: whole numbers up to GR26; GR27 and GR28
// keep what is typed.
constexpr int kLastWholeNumberColumn = 26;

// Passes the new label through plainLabel before styling it. The centred form is used for the
// section heading; the left-aligned form is used for the row caption of an inner page.
QLabel* boldLabel(const QString& text, QWidget* parent, bool centred) {
    auto* label = plainLabel(new QLabel(text, parent));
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

// Bounds-checked lookup. Any index outside the vector gives nullptr, including the -1 that
// QTabWidget::currentIndex returns when there is no tab. The totals page's slot also holds
// nullptr, so every caller has to check the result.
template <typename T>
T* at(const std::vector<T*>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

DesignedPage::DesignedPage(const PageEnv& env, const form::SectionInfo& section, QWidget* parent)
    : SectionPage(env, section, parent) {
    // The short name has its dots turned into underscores, so a short name "2.1.3" gives the
    // object name "TS_2_1_3".
    setObjectName(QStringLiteral("TS_%1").arg(QString::fromStdString(section.nameShort).replace(QLatin1Char('.'), QLatin1Char('_'))));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* heading = boldLabel(QString::fromStdString(section.heading()), this, true);
    heading->setObjectName(QStringLiteral("lblName_%1").arg(section.id));
    makeFoldable(heading);
    layout->addWidget(heading);
    addStudyFormGroup(layout);
    // Inner pages are built in section.innerPages order, so the grid and model vectors are filled
    // in tab order. This is what lets specialityGrid(innerIndex()) find the grid of the tab shown.
    inner_ = new MarkedTabWidget(this);
    for (const auto& page : section.innerPages)
        inner_->addTab(makeInnerPage(page), QString::fromStdString(page.caption));
    layout->addWidget(inner_, 1);
    // A tab change is only passed on as pageChanged; the page does not rebind itself here,
    // although bind loads only the rows of the tab shown.
    connect(inner_, &QTabWidget::currentChanged, this, [this] { emit pageChanged(); });
}

// Builds one tab. It always has the row caption, whose tool tip carries both the caption and the
// unit line. A speciality page returns right after its grid, which makeSpecialityGrid has already
// stored. The totals page goes on to the totals grid and an optional appendix.
QWidget* DesignedPage::makeInnerPage(const form::InnerPage& page) {
    auto* w = new QWidget(inner_);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(2, 4, 2, 2);
    layout->setSpacing(2);
    auto* caption = boldLabel(QString::fromStdString(page.rowCaption), w, false);
    auto* okei = new QLabel(QStringLiteral("Код по ОКЕИ: человек-792"), w);
    caption->setToolTip(plainToolTip(caption->text() + QStringLiteral("\n") + okei->text()));
    makeFoldable(okei);
    layout->addWidget(caption);
    layout->addWidget(okei);
    if (!page.isTotals()) {
        auto* grid = makeSpecialityGrid(w, page);
        layout->addWidget(grid, 1);
        return w;
    }
    // Null slots keep the vector positions equal to tab positions for any speciality tabs that
    // come after the totals tab.
    specialityGrids_.push_back(nullptr);
    specialityModels_.push_back(nullptr);
    totalsGrid_ = makeTotalsGrid(w);
    if (section().appendix == std::nullopt) {
        layout->addWidget(totalsGrid_, 1);
        return w;
    }
    // The appendix rows under the totals (section 2.1.3).
    appendixModel_ = new DataRowsModel(env_.entry, env_.description, this);
    appendixModel_->setColumns(columnsFromDescription(env_.description.appendixColumns(sectionId())));
    // The appendix grid freezes its first two columns, as the totals grid does.
    appendixGrid_ = makeGrid(w, appendixModel_, 2);
    appendixGrid_->setObjectName(QStringLiteral("DBGrid_%1_Appendix").arg(sectionId()));
    appendixGrid_->view()->setAccessibleName(QString::fromStdString(section().appendix->caption));
    auto* splitter = new AppendixSplitter(totalsGrid_, appendixGrid_, appendixGrid_, w);
    layout->addWidget(splitter, 1);
    return w;
}

// Shared grid setup. The model's columns must already be set, because the widths and the name
// column are read from them. The key rule captures the section id by value, so the lambda does not
// depend on this page.
FormGrid* DesignedPage::makeGrid(QWidget* parent, DataRowsModel* model, int frozenColumns) {
    auto* grid = new FormGrid(parent);
    grid->setModel(model);
    for (std::size_t i = 0; i < model->columns().size(); ++i)
        grid->setColumnWidth(static_cast<int>(i), model->columns()[i].width);
    grid->setFrozenColumns(frozenColumns);
    grid->setNameColumn(nameColumnOf(model->columns()));
    const int section = sectionId();
    grid->view()->gridDelegate()->setKeyRule(
        [section](QChar c, const QString& after) { return typedKeyRefusal(c, after, section); });
    connectGrid(grid);
    return grid;
}

// The first column shows the speciality's dictionary name and is read-only. If the section has no
// specialityColumn, a default-constructed one supplies the title, no freezing, and the width
// fallback.
FormGrid* DesignedPage::makeSpecialityGrid(QWidget* parent, const form::InnerPage& page) {
    auto* model = new DataRowsModel(env_.entry, env_.description, this);
    const auto& first = section().specialityColumn.value_or(form::SpecialityColumn{});
    std::vector<GridColumn> columns;
    GridColumn dic;
    dic.kind = GridColumn::Kind::DicName;
    dic.title = QString::fromStdString(first.title);
    // A width that is zero or negative falls back to 250 pixels.
    dic.width = first.width > 0 ? first.width : 250;
    dic.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    dic.readOnly = true;
    dic.tooltip = true;
    columns.push_back(dic);
    std::map<int, QString> footerX;
    for (auto& c : columnsFromDescription(env_.description.columns(sectionId()))) {
        // Only value columns are taken from the description; its row-name and row-number columns
        // do not appear on speciality pages.
        if (c.kind != GridColumn::Kind::Value) continue;
        // For example, GR20 gets the mask "0" and takes whole numbers only, while GR27 gets an
        // empty mask and keeps what is typed.
        c.mask = c.valueColumn <= kLastWholeNumberColumn ? QStringLiteral("0") : QString();
        // A column the speciality rows do not fill shows "X" in its footer too.
        if (const auto* cell = env_.description.lockedCell(sectionId(), page.row, c.num, true); cell && !cell->showValue)
            footerX[c.valueColumn] = QStringLiteral("X");
        columns.push_back(std::move(c));
    }
    model->setColumns(std::move(columns));
    // Passes true as the flag to lockedCellRule, the speciality counterpart of the false given to
    // the totals model.
    model->setCellRule(lockedCellRule(env_.description, sectionId(), true));
    model->setFooter(QStringLiteral("Итого"), std::move(footerX));
    // The dictionary-name column is frozen only when the section's speciality column asks for it.
    auto* grid = makeGrid(parent, model, first.frozen ? 1 : 0);
    // For example, section 5 and row 3 give the object name "DBGrid_5_R3".
    grid->setObjectName(QStringLiteral("DBGrid_%1_R%2").arg(sectionId()).arg(page.row));
    grid->view()->setAccessibleName(QString::fromStdString(page.rowCaption));
    grid->setFooterVisible(true);
    // The row menu: the "…" of a row, or of the first cell of an empty grid,
    // the context menu, and Insert for "Добавить запись".
    auto* view = grid->view();
    connect(view->gridDelegate(), &FormGridDelegate::ellipsisClicked, this, &DesignedPage::showRowMenu);
    // An empty grid shows a button in its first cell, and that button opens the same menu with no
    // row.
    view->setEmptyRowButton(true);
    connect(view, &FormGridView::emptyRowMenuRequested, this,
            [this](const QPoint& pos) { showRowMenu(QModelIndex(), pos); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The index under the pointer is invalid on blank space; showRowMenu then leaves the cursor
    // where it was. The position is mapped from the viewport, because that is where the view
    // reports it.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
        showRowMenu(view->indexAt(pos), view->viewport()->mapToGlobal(pos));
    });
    connect(view, &FormGridView::insertPressed, this, &DesignedPage::addSpecialities);
    connect(view, &FormGridView::deletePressed, this, &DesignedPage::deleteSpeciality);
    // The model and the grid are pushed together, so both vectors always have the same length and
    // order.
    specialityGrids_.push_back(grid);
    specialityModels_.push_back(model);
    return grid;
}

// Unlike speciality grids, the totals grid takes every description column, including the row name
// and number, and freezes the first two.
FormGrid* DesignedPage::makeTotalsGrid(QWidget* parent) {
    totalsModel_ = new DataRowsModel(env_.entry, env_.description, this);
    totalsModel_->setColumns(columnsFromDescription(env_.description.columns(sectionId())));
    // The rows computed from speciality rows are never typed.
    totalsModel_->setCellRule(lockedCellRule(env_.description, sectionId(), false));
    auto* grid = makeGrid(parent, totalsModel_, 2);
    grid->setObjectName(QStringLiteral("DBGrid_%1").arg(sectionId()));
    grid->view()->setAccessibleName(QString::fromStdString(section().heading()) + QStringLiteral(": итоговые строки"));
    return grid;
}

int DesignedPage::innerIndex() const { return inner_->currentIndex(); }

void DesignedPage::setInnerIndex(int index) { inner_->setCurrentIndex(index); }

// Returns whatever the section gives for the current tab position, which is -1 when there are no
// tabs.
const form::InnerPage* DesignedPage::currentPage() const { return section().innerPage(inner_->currentIndex()); }

int DesignedPage::currentRow() const {
    const auto* page = currentPage();
    // With no current page, the page counts as the totals page.
    return page != nullptr ? page->row : 0;
}

bool DesignedPage::onSpecialityPage() const { return currentRow() != 0; }

// Returns -1 when the section has no totals page.
int DesignedPage::totalsIndex() const {
    const auto* page = section().totalsPage();
    return page != nullptr ? page->index : -1;
}

FormGrid* DesignedPage::specialityGrid(int innerIndex) const { return at(specialityGrids_, innerIndex); }

DataRowsModel* DesignedPage::specialityModel(int innerIndex) const { return at(specialityModels_, innerIndex); }

// Remembers the institution and study form so the classifier and its rebinds can reuse them. A
// value below 0 means the page was never bound.
void DesignedPage::bind(int institution, int vo) {
    boundInstitution_ = institution;
    boundVo_ = vo;
    const int section = sectionId();
    const int row = currentRow();
    if (row == 0) {
        // addRecord runs before the load, so the load sees anything it writes.
        entry::addRecord(env_.db, institution, form::kFormId, section, vo);
        auto rows = entry::loadTotalRows(env_.db, institution, form::kFormId, vo, section);
        const int maxMain = env_.description.maxMainRow(section);
        const int minAppendix = env_.description.minAppendixRow(section);
        std::vector<DataRowsModel::Row> main, appendix;
        // A row goes to the appendix when its number is at least minAppendix, and to the main list
        // when it is at most maxMain. For example, with maxMain 10 and minAppendix 11, row 5 goes
        // to the totals and row 12 to the appendix. The appendix gets a copy before the main list
        // moves the row, so this order must stay. When minAppendix is 0 or less, nothing goes to
        // the appendix.
        for (auto& r : rows) {
            if (appendixModel_ != nullptr && minAppendix > 0 && r.key.row >= minAppendix)
                appendix.push_back({r, {}});
            if (r.key.row <= maxMain) main.push_back({std::move(r), {}});
        }
        totalsModel_->setRows(std::move(main));
        if (appendixModel_ != nullptr) appendixModel_->setRows(std::move(appendix));
        return;
    }
    // A non-zero row comes from a speciality tab, whose model slot is never null. The loaded
    // kodName becomes the displayed dictionary name.
    std::vector<DataRowsModel::Row> list;
    for (auto& s : entry::loadSpecialityRows(env_.db, institution, form::kFormId, vo, section, row))
        list.push_back({std::move(s.data), QString::fromStdString(s.kodName)});
    specialityModel(innerIndex())->setRows(std::move(list));
}

// Moving the cursor to the clicked row makes "Удалить запись" act on that row.
void DesignedPage::showRowMenu(const QModelIndex& index, const QPoint& globalPos) {
    if (auto* grid = specialityGrid(innerIndex()); grid != nullptr && index.isValid())
        grid->view()->setCurrentIndex(index);
    auto* model = specialityModel(innerIndex());
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("RowMenu"));
    // The keys the grid takes for them are named beside them.
    auto* add = menu.addAction(QStringLiteral("&Добавить запись"), this, &DesignedPage::addSpecialities);
    add->setObjectName(QStringLiteral("AddNewRec"));
    add->setShortcut(QKeySequence(Qt::Key_Insert));
    add->setShortcutVisibleInContextMenu(true);
    auto* del = menu.addAction(QStringLiteral("&Удалить запись"), this, &DesignedPage::deleteSpeciality);
    del->setObjectName(QStringLiteral("DelRec"));
    del->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    del->setShortcutVisibleInContextMenu(true);
    // Deleting is offered only when the grid has rows. On the totals tab the model is null, so the
    // item is disabled there.
    del->setEnabled(model != nullptr && model->rowCount() > 0);
    menu.exec(globalPos);
}

// The classifier is given the current inner page and the bound institution and study form.
ClassifierWindow* DesignedPage::createClassifier() {
    auto* window = new ClassifierWindow(
        env_.entry, ClassifierWindow::Target{env_.description, sectionId(), currentPage(), boundInstitution_, boundVo_},
        this);
    connect(window, &ClassifierWindow::added, this, [this](int idDic) {
        // Nothing is reloaded if the page was never bound.
        if (boundInstitution_ < 0) return;
        bind(boundInstitution_, boundVo_);
        // The cursor on the row just added, on its first figure.
        auto* grid = specialityGrid(innerIndex());
        auto* model = specialityModel(innerIndex());
        if (grid == nullptr || model == nullptr) return;
        const int row = model->rowOf(currentRow(), idDic);
        if (row < 0) return;
        const QModelIndex name = model->index(row, 0);
        // The cursor goes to the name cell if that cell is editable. Otherwise it goes to the next
        // editable cell, but only if that cell is in the same row; otherwise it falls back to the
        // name cell.
        const QModelIndex first = (model->flags(name) & Qt::ItemIsEditable) ? name : grid->view()->nextEditable(name, true);
        grid->view()->setCurrentIndex(first.isValid() && first.row() == row ? first : name);
        grid->view()->scrollTo(grid->view()->currentIndex());
    });
    return window;
}

// The window is modal. Each addition rebinds the page through the added signal while exec runs,
// and the window is deleted when it closes.
void DesignedPage::addSpecialities() {
    if (boundInstitution_ < 0) return;
    ClassifierWindow* window = createClassifier();
    window->exec();
    delete window;
}

void DesignedPage::deleteSpeciality() {
    auto* grid = specialityGrid(innerIndex());
    auto* model = specialityModel(innerIndex());
    // While a value is being typed nothing is deleted.
    if (grid == nullptr || model == nullptr || grid->view()->isEditing()) return;
    const QModelIndex current = grid->view()->currentIndex();
    // A current row beyond the model's rows, such as the footer, is ignored.
    if (!current.isValid() || current.row() >= model->rowCount()) return;
    // The question names the speciality it deletes.
    const QString name = model->rows()[static_cast<std::size_t>(current.row())].dicName;
    if (!askUser(this, QStringLiteral("Удалить запись?\r\n") + name, UserDialogs::Icon::Information,
                 UserDialogs::Buttons::OkCancel))
        return;
    // The key is read from the same row after the answer. If the deletion fails, the message goes
    // out as databaseError and specialityRowsChanged is not emitted. The model is not reloaded
    // here.
    if (!guarded([&] { env_.entry.deleteSpeciality(model->rows()[static_cast<std::size_t>(current.row())].data.key); },
                 [this](const Message& why) { emit databaseError(QString::fromStdString(why.text)); }))
        return;
    emit specialityRowsChanged();
}

// Skips the null slot of the totals page.
void DesignedPage::clear() {
    for (auto* m : specialityModels_)
        if (m != nullptr) m->clear();
    totalsModel_->clear();
    if (appendixModel_ != nullptr) appendixModel_->clear();
}

// Lists the speciality models in tab order, then the totals model, then the appendix model if
// there is one.
std::vector<DataRowsModel*> DesignedPage::models() const {
    std::vector<DataRowsModel*> list;
    for (auto* m : specialityModels_)
        if (m != nullptr) list.push_back(m);
    list.push_back(totalsModel_);
    if (appendixModel_ != nullptr) list.push_back(appendixModel_);
    return list;
}

// A null marks pointer unmarks every tab. Otherwise the totals tab asks totalRowsMarked, and each
// speciality tab asks specialityRowsMarked for its own row. page.index is used as the tab
// position.
void DesignedPage::setMarks(const std::shared_ptr<const ViolationMarks>& marks) {
    SectionPage::setMarks(marks);
    // The inner pages of the form of study shown.
    const int vo = studyForm();
    for (const auto& page : section().innerPages) {
        const bool marked = marks != nullptr && (page.isTotals() ? marks->totalRowsMarked(sectionId(), vo)
                                                                 : marks->specialityRowsMarked(sectionId(), vo, page.row));
        inner_->setTabMarked(page.index, marked);
    }
}

// On a speciality tab only that tab's grid is listed; otherwise the totals grid is listed,
// followed by the appendix grid when there is one.
std::vector<FormGrid*> DesignedPage::grids() const {
    if (onSpecialityPage()) return {specialityGrid(innerIndex())};
    std::vector<FormGrid*> list{totalsGrid_};
    if (appendixGrid_ != nullptr) list.push_back(appendixGrid_);
    return list;
}

}  // namespace kmt3::app
