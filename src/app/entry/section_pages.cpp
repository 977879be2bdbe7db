/*
 * Keeps one tab per form section and builds each page only when first needed, putting it in place
 * of a placeholder widget. pageChange is the central step: it enables the branches tab, ends
 * edits, flushes deferred totals and rebinds the current page to the current institution and form
 * of study. Tab switches, radio clicks, speciality-row changes and jumps to a cell all lead to it.
 * Two flags block re-entry: settingTabs_ while tabs are added or swapped, inPageChange_ while a
 * change is running or being staged. Totals of speciality pages are deferred in pendingTotals_
 * until the page is left.
 */
#include "app/entry/section_pages.h"

#include "app/entry/built_page.h"
#include "app/entry/data_rows_model.h"
#include "app/entry/designed_page.h"
#include "app/entry/violation_marks.h"
#include "app/ui/failure_guard.h"
#include "app/ui/plain_text.h"
#include "app/widgets/form_grid.h"
#include "core/entry/totals_recomputation.h"
#include "core/form/codes.h"
#include "core/form/section_ids.h"

#include <QTabBar>

namespace kmt3::app {

SectionPages::SectionPages(const PageEnv& env, CurrentInstitution current, QWidget* parent)
    : MarkedTabWidget(parent), env_(env), current_(std::move(current)) {
    setObjectName(QStringLiteral("SectionPages"));
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        // Ignores the currentChanged that addTab, removeTab and insertTab fire.
        if (settingTabs_) return;
        // The page shown is built before anything looks at it.
        if (index >= 0) pageAt(index);
        // While build or showCell stage a change, they call pageChange themselves once everything
        // is set.
        if (!inPageChange_) pageChange();
    });
}

QStringList SectionPages::build() {
    QStringList unknown;
    settingTabs_ = true;
    for (const auto& section : env_.description.sections()) {
        // Unknown fields are collected only for sections that are not designed, each prefixed with
        // the section's short name.
        if (!section.designed())
            for (const auto& u : BuiltPage::unknownFields(env_.description, section))
                unknown << QStringLiteral("Раздел %1: %2").arg(QString::fromStdString(section.nameShort), u);
        sections_.push_back(&section);
        // An empty placeholder; pageAt swaps in the real page.
        addTab(new QWidget(this), QString::fromStdString(section.name));
    }
    setCurrentIndex(0);
    settingTabs_ = false;
    // Held so that signals a page emits while being built do not start pageChange before the tab
    // texts are fitted.
    inPageChange_ = true;
    pageAt(0);
    inPageChange_ = false;
    fitTabTexts();
    // A single bind of the first page once tabs and texts are in place.
    pageChange();
    return unknown;
}

SectionPage* SectionPages::pageAt(int index) {
    // widget() returns null for an index out of range, including the -1 from indexOfSection, so
    // page() of an unknown section gives nullptr.
    QWidget* slot = widget(index);
    if (slot == nullptr) return nullptr;
    if (auto* built = qobject_cast<SectionPage*>(slot)) return built;
    const auto& section = *sections_[static_cast<std::size_t>(index)];
    SectionPage* page = nullptr;
    if (section.designed())
        page = new DesignedPage(env_, section, this);
    else
        page = new BuiltPage(env_, section, this);
    connectPage(page);
    // A page built after setMarks takes the current marks here; otherwise it would stay unmarked
    // until the next marks arrive.
    if (marks_ != nullptr) page->setMarks(marks_);
    page->setCompact(compact_);
    // The page takes its placeholder's place; the tab stays as it was.
    const bool shown = currentIndex() == index;
    const QString text = tabText(index);
    const QString tip = tabToolTip(index);
    const bool marked = tabMarked(index);
    const bool enabled = isTabEnabled(index);
    // Keeps the previous value, so a call from build, where the flag is already set, leaves it set
    // on return.
    const bool settingTabs = std::exchange(settingTabs_, true);
    removeTab(index);
    insertTab(index, page, text);
    setTabMarked(index, marked);
    setTabToolTip(index, tip);
    setTabEnabled(index, enabled);
    // Removing the tab may move the current index, so the page is made current again if its tab
    // was shown.
    if (shown) setCurrentIndex(index);
    settingTabs_ = settingTabs;
    // The placeholder is deleted only after the page has taken its place, since removeTab does not
    // delete it.
    delete slot;
    return page;
}

int SectionPages::indexOfSection(int sectionId) const {
    for (std::size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i]->id == sectionId) return static_cast<int>(i);
    return -1;
}

void SectionPages::resizeEvent(QResizeEvent* event) {
    MarkedTabWidget::resizeEvent(event);
    fitTabTexts();
}

void SectionPages::fitTabTexts() {
    if (count() == 0) return;
    auto widthWith = [this](bool full) {
        const QFontMetrics fm(tabBar()->font());
        int total = 0;
        for (int i = 0; i < count(); ++i) {
            const auto& section = *sections_[static_cast<std::size_t>(i)];
            const QString text = QString::fromStdString(full ? section.name : section.nameShort);
            // The style's padding of a tab, measured on the tab as it stands.
            const int padding = tabBar()->tabRect(i).width() - fm.horizontalAdvance(tabText(i));
            total += fm.horizontalAdvance(text) + std::max(padding, 12);
        }
        return total;
    };
    // Either every tab shows its full name or every tab shows its short name, never a mix.
    const bool full = widthWith(true) <= width();
    for (int i = 0; i < count(); ++i) {
        const auto& section = *sections_[static_cast<std::size_t>(i)];
        setTabText(i, QString::fromStdString(full ? section.name : section.nameShort));
        setTabToolTip(i, plainToolTip(QString::fromStdString(section.name + ". " + section.caption)));
    }
}

void SectionPages::setCompact(bool compact) {
    compact_ = compact;
    // Pages not built yet take compact_ in pageAt.
    for (int i = 0; i < count(); ++i)
        if (auto* p = qobject_cast<SectionPage*>(widget(i))) p->setCompact(compact);
}

void SectionPages::stepPage(int step) {
    const int n = count();
    for (int k = 1; k < n; ++k) {
        // Wraps in both directions. With 5 tabs, current 0 and step -1, k=1 gives ((0-1)%5+5)%5 =
        // 4. Disabled tabs are skipped, and if no other tab is enabled the current one stays.
        const int i = ((currentIndex() + step * k) % n + n) % n;
        if (isTabEnabled(i)) {
            setCurrentIndex(i);
            break;
        }
    }
    // The grid gets the focus even when no other tab could be reached.
    focusFirstGrid();
}

void SectionPages::stepInnerPage(int step) {
    SectionPage* p = activePage();
    if (p == nullptr || p->innerIndex() < 0) return;
    const int n = static_cast<int>(p->section().innerPages.size());
    // Wraps around: with 3 inner pages, index 2 and step +1 give 0.
    if (n > 0) p->setInnerIndex(((p->innerIndex() + step) % n + n) % n);
    focusFirstGrid();
}

void SectionPages::pickStudyForm(int place) {
    SectionPage* p = activePage();
    if (p == nullptr) return;
    const auto& forms = p->section().studyForms;
    // place counts from 0 in the section's list of forms; any place outside it is ignored.
    if (place < 0 || place >= static_cast<int>(forms.size())) return;
    const int vo = forms[static_cast<std::size_t>(place)].vo;
    // Picking the form already shown does nothing, not even a rebind.
    if (vo == p->studyForm()) return;
    p->setStudyForm(vo);
    pageChange();
    focusFirstGrid();
}

void SectionPages::focusFirstGrid() {
    SectionPage* p = activePage();
    if (p == nullptr) return;
    for (FormGrid* grid : p->grids()) {
        // Grids hidden on the page, such as those of other inner pages, are skipped.
        if (grid == nullptr || !grid->isVisibleTo(p)) continue;
        FormGridView* view = grid->view();
        const QAbstractItemModel* m = view->model();
        if (!view->currentIndex().isValid() && m != nullptr && m->rowCount() > 0) {
            const QModelIndex first = m->index(0, 0);
            // If cell (0,0) is not editable, the first editable cell after it is used; if there is
            // none, (0,0) itself.
            const QModelIndex cell = (m->flags(first) & Qt::ItemIsEditable) ? first : view->nextEditable(first, true);
            view->setCurrentIndex(cell.isValid() ? cell : first);
        }
        view->setFocus(Qt::ShortcutFocusReason);
        // Only the first visible grid gets the focus.
        return;
    }
}

void SectionPages::connectPage(SectionPage* page) {
    connect(page, &SectionPage::pageChanged, this, &SectionPages::pageChange);
    connect(page, &SectionPage::gridLeft, this, &SectionPages::checkBrowse);
    connect(page, &SectionPage::refused, this, &SectionPages::refused);
    connect(page, &SectionPage::databaseError, this, &SectionPages::databaseError);
    connect(page, &SectionPage::pasteRefused, this, &SectionPages::pasteRefused);
    connect(page, &SectionPage::valuePending, this, &SectionPages::valuePending);
    connect(page, &SectionPage::editorClosed, this, &SectionPages::editorClosed);
    connect(page, &SectionPage::keyRefused, this, &SectionPages::keyRefused);
    if (auto* designed = qobject_cast<DesignedPage*>(page)) {
        // Adding or removing speciality rows rebinds the page.
        connect(designed, &DesignedPage::specialityRowsChanged, this, [this] { pageChange(); });
    }
}

SectionPage* SectionPages::page(int sectionId) { return pageAt(indexOfSection(sectionId)); }

SectionPage* SectionPages::activePage() const { return qobject_cast<SectionPage*>(currentWidget()); }

// kVoNone and any unlisted code get maroon.
QColor SectionPages::studyFormColor(int vo) {
    switch (vo) {
    case form::kVoFullTime: return QColor(0x00, 0x00, 0xFF);    // blue
    case form::kVoEvening: return QColor(0x00, 0x80, 0x80);     // teal
    case form::kVoExtramural: return QColor(0x80, 0x00, 0x80);  // purple
    case form::kVoExternal: return QColor(0x00, 0x80, 0x00);    // green
    default: return QColor(0x80, 0x00, 0x00);                   // maroon
    }
}

void SectionPages::pageChange() {
    // Blocks re-entry from signals emitted while binding or building.
    if (inPageChange_) return;
    inPageChange_ = true;
    const auto* inst = current_();
    // The branches' page only for the head institution.
    if (const int branches = indexOfSection(form::kSection1_2); branches >= 0)
        setTabEnabled(branches, inst != nullptr && inst->isHead());
    SectionPage* page = pageAt(currentIndex());
    if (page == nullptr) {
        // The flag must be reset on every exit, or every later page change would be ignored.
        inPageChange_ = false;
        return;
    }
    // What is typed into a cell of the page is posted to the row it was
    // typed into before the page shows other rows (another institution or
    // form of study); the grid keeps the keyboard.
    for (auto* grid : page->grids())
        if (grid != nullptr) grid->view()->endEdit();
    // Leaving a page of speciality rows rebuilds the totals it fed, whatever
    // took the user away (another page, form of study or institution).
    flushPendingTotals();
    // Repaints stay off while binding, so the page is never drawn half-bound.
    page->setUpdatesEnabled(false);
    // Kept for checkBrowse, which recomputes totals for the form shown.
    vo_ = page->studyForm();
    emit infoChanged(page->caption() + QString::fromStdString(env_.description.voLabel(vo_)), studyFormColor(vo_));
    guarded(
        [&] {
            if (inst != nullptr && env_.db.isOpen()) {
                page->bind(inst->id, vo_);
                page->setMarks(marks_);
                // Noted only when a speciality page is bound. The next pageChange recomputes for
                // this institution and form, even if the user has moved to another one.
                if (page->onSpecialityPage()) pendingTotals_ = std::make_pair(inst->id, vo_);
            } else {
                page->clear();
            }
        },
        [&](const Message& why) {
            // A failed bind clears the page instead of leaving rows from before.
            page->clear();
            emit databaseError(QString::fromStdString(why.text));
        });
    page->setUpdatesEnabled(true);
    inPageChange_ = false;
}

void SectionPages::checkBrowse() {
    SectionPage* page = activePage();
    if (page == nullptr) return;
    // End a pending edit: post what was typed.
    for (auto* grid : page->grids())
        if (grid != nullptr) grid->view()->endEdit();
    const auto* inst = current_();
    // Leaving a speciality grid recomputes at once. pendingTotals_ stays set, so leaving the page
    // recomputes again.
    if (page->onSpecialityPage() && inst != nullptr) recomputeTotals(inst->id, vo_);
}

void SectionPages::flushPendingTotals() {
    if (!pendingTotals_) return;
    const auto [institution, vo] = *pendingTotals_;
    // Reset before recomputing, so a failure or a re-entry does not repeat the same work.
    pendingTotals_.reset();
    recomputeTotals(institution, vo);
}

void SectionPages::recomputeTotals(int institution, int vo) {
    if (institution < 0 || !env_.db.isOpen()) return;
    // totalsRebuilt is emitted only when guarded reports success; a failure emits databaseError
    // instead.
    if (guarded([&] { entry::updateDataR(env_.db, institution, vo); },
                [this](const Message& why) { emit databaseError(QString::fromStdString(why.text)); }))
        emit totalsRebuilt(institution);
}

void SectionPages::setMarks(std::shared_ptr<const ViolationMarks> marks) {
    marks_ = std::move(marks);
    for (int i = 0; i < count(); ++i) {
        // Pages not built yet take the marks when they are built.
        if (auto* p = qobject_cast<SectionPage*>(widget(i))) p->setMarks(marks_);
        // Tab marks cover every section, built or not. Null marks clear them all.
        setTabMarked(i, marks_ != nullptr && marks_->sectionMarked(sections_[static_cast<std::size_t>(i)]->id));
    }
}

void SectionPages::showStep(const entry::EditStep& step) {
    checks::ProtocolRecord place;
    place.id = step.institution;
    // The first changed cell decides the place. Without cells, the first changed row is used, with
    // column 0.
    if (!step.cells.empty()) {
        const auto& c = step.cells.front();
        place.vo = c.key.vo;
        place.dicVal = c.key.dicVal;
        place.cell = {c.key.section, c.key.row, c.column};
    } else if (!step.rows.empty()) {
        const auto& key = step.rows.front().key;
        place.vo = key.vo;
        place.dicVal = key.dicVal;
        place.cell = {key.section, key.row, 0};
    } else {
        // A step with neither cells nor rows only rebinds the current page.
        pageChange();
        return;
    }
    place.section = place.cell.section;
    showCell(place);
}

FormGrid* SectionPages::showCell(const checks::ProtocolRecord& record) {
    const auto& cell = record.cell;
    // A cell without a section falls back to the record's section.
    const int sectionId = cell.section != 0 ? cell.section : record.section;
    SectionPage* target = page(sectionId);
    if (target == nullptr) return nullptr;
    // Held so the tab switch, the form and the inner page do not each trigger pageChange; one runs
    // after all three.
    inPageChange_ = true;
    setCurrentWidget(target);
    if (record.vo > 0) target->setStudyForm(record.vo);
    if (auto* designed = qobject_cast<DesignedPage*>(target)) {
        // A record with dicVal 0 goes to the totals page. Otherwise it goes to its row's inner
        // page, or to totals when the row has none.
        const auto* page = record.dicVal != 0 ? target->section().pageOfRow(cell.row) : nullptr;
        designed->setInnerIndex(page != nullptr ? page->index : designed->totalsIndex());
    }
    inPageChange_ = false;
    pageChange();
    // The grid and the cell: the violated column, else the first value column.
    for (auto* grid : target->grids()) {
        auto* model = qobject_cast<DataRowsModel*>(grid != nullptr ? grid->model() : nullptr);
        if (model == nullptr) continue;
        const int r = model->rowOf(cell.row, record.dicVal);
        if (r < 0) continue;
        int c = -1;
        for (std::size_t i = 0; i < model->columns().size(); ++i) {
            const auto& column = model->columns()[i];
            if (column.kind != GridColumn::Kind::Value) continue;
            // Takes the violated column if it is there, else the first value column. With value
            // columns 3, 4 and 5, column 4 is found; column 9 falls back to column 3.
            if (c < 0 || column.valueColumn == cell.column) c = static_cast<int>(i);
            if (column.valueColumn == cell.column) break;
        }
        // Grids without the row or without value columns are skipped; the result is nullptr when
        // no grid has the cell.
        if (c < 0) continue;
        grid->view()->setFocus();
        grid->view()->setCurrentIndex(model->index(r, c));
        grid->view()->scrollTo(model->index(r, c));
        return grid;
    }
    return nullptr;
}

}  // namespace kmt3::app
