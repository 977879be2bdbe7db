#pragma once

#include "app/entry/section_page.h"
#include "app/widgets/marked_tabs.h"
#include "core/checks/protocol_record.h"
#include "core/db/institutions.h"
#include "core/entry/edit_history.h"

#include <QColor>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kmt3::app {

// The section pages of the main window, one per section of the form in the
// order of their ids: designed pages for the sections with speciality rows,
// pages built from the form description for the others. A page is built when
// it is first needed (shown, or asked for by `page`); until then its tab holds
// an empty placeholder. Keeps the current form of study and rebinds the page
// shown whenever the page, its inner page, its form of study or the
// institution changes.
class SectionPages : public MarkedTabWidget {
    Q_OBJECT
public:
    // The institution the pages show, or nullptr when there is none.
    using CurrentInstitution = std::function<const db::InstitutionEntry*()>;

    SectionPages(const PageEnv& env, CurrentInstitution current, QWidget* parent = nullptr);

    // Makes a tab for every section of the form description and shows the
    // first page. Returns texts about columns the grids cannot show, one a
    // column.
    QStringList build();

    // The page of a section, built if it was not yet; nullptr for a section
    // the form does not have.
    SectionPage* page(int sectionId);
    SectionPage* activePage() const;
    int studyForm() const { return vo_; }

    // The page change: works out the form of study and rebinds the active
    // page; the totals fed by a page of speciality rows just left are rebuilt.
    void pageChange();
    // Posts a pending edit and, on a page of speciality rows, recomputes the
    // totals. Every command runs it first.
    void checkBrowse();
    // Rebuilds the totals a page of speciality rows fed, if one was shown.
    void flushPendingTotals();
    // Shows the cell of a violation: its page, form of study, inner page and
    // cell. The institution is the caller's to select first. Returns the grid
    // of the cell, nullptr when the pages have no such cell.
    FormGrid* showCell(const checks::ProtocolRecord& record);
    // Shows where a step taken back or redone wrote: the cell of its first
    // value, or the page of the speciality row it added or deleted.
    void showStep(const entry::EditStep& step);

    // The marks of violated ratios: on the cells, the tabs of the pages, the
    // forms of study and the inner pages that have some.
    void setMarks(std::shared_ptr<const ViolationMarks> marks);
    const std::shared_ptr<const ViolationMarks>& marks() const { return marks_; }

    // The next or previous section page that can be picked (step +1 or -1,
    // wrapping), the next or previous inner page of a designed page, and the
    // form of study at this place (0 for the first) of the page's radio
    // group: the keys' way of moving, which leaves the keyboard in the first
    // grid of the page shown, on its first cell that takes typing.
    void stepPage(int step);
    void stepInnerPage(int step);
    void pickStudyForm(int place);

    // Every page compact (a small screen) or not; pages built later too.
    void setCompact(bool compact);

    // The colour of the information panel for a form of study.
    static QColor studyFormColor(int vo);

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    // What the information panel shows: the page caption and the form of study.
    void infoChanged(const QString& text, const QColor& color);
    void refused(const QString& message);
    void databaseError(const QString& message);
    void pasteRefused(const QString& message);
    void valuePending();
    void editorClosed();
    void keyRefused(const QString& why);
    // Totals were rebuilt outside a step (a page of speciality rows left).
    void totalsRebuilt(int institution);

private:
    // The page of a tab, built in place of its placeholder if it was not yet.
    SectionPage* pageAt(int index);
    int indexOfSection(int sectionId) const;
    void connectPage(SectionPage* page);
    void recomputeTotals(int institution, int vo);
    // Tab captions: "Раздел 2.1.1" while every tab fits, else the number
    // alone ("2.1.1"), so that all pages stay in view.
    void fitTabTexts();
    // The keyboard in the first grid of the page shown.
    void focusFirstGrid();

    PageEnv env_;
    CurrentInstitution current_;
    // The section of every tab, in tab order.
    std::vector<const form::SectionInfo*> sections_;
    // While the tabs are made, or a built page takes its placeholder's place.
    bool settingTabs_ = false;
    int vo_ = 0;
    bool inPageChange_ = false;
    // The institution and form of study of a speciality page last bound.
    std::optional<std::pair<int, int>> pendingTotals_;
    std::shared_ptr<const ViolationMarks> marks_;
    bool compact_ = false;
};

}  // namespace kmt3::app
