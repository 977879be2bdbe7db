#pragma once

#include "core/db/database.h"
#include "core/form/form_description.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QButtonGroup;
class QBoxLayout;
class QGroupBox;

namespace kmt3::app {

class DataEntry;
class DataRowsModel;
class FormGrid;
class ViolationMarks;

// What every page works on: the connection, the form description and the
// data entry that changes figures, all owned by the main window and valid as
// long as it lives.
struct PageEnv {
    db::Database& db;
    const form::FormDescription& description;
    DataEntry& entry;
};

// The mark of a tab, a radio button or an inner page that shows cells
// violated ratios read: a small red triangle.
QIcon violationIcon();
// What a tab, a radio button or an inner page carries: the mark, or an empty
// picture of its size, so that a mark coming or going moves nothing.
QIcon markIcon(bool marked);
bool showsMark(const QIcon& icon);

// One page of the section page control, for one section of the form.
class SectionPage : public QWidget {
    Q_OBJECT
public:
    SectionPage(const PageEnv& env, const form::SectionInfo& section, QWidget* parent = nullptr);

    int sectionId() const { return section_.id; }
    const form::SectionInfo& section() const { return section_; }
    // The tab caption ("Раздел 2.1.1").
    QString caption() const { return QString::fromStdString(section_.name); }
    // The form of study the page shows: 0 for a section without a split by
    // form of study, else the one picked on its radio group.
    int studyForm() const;
    void setStudyForm(int vo);

    // Rebinds every grid of the page to the institution and form of study.
    virtual void bind(int institution, int vo) = 0;
    // Empties the grids (when the database is not there).
    virtual void clear() = 0;
    // The inner page shown (fixed pages), -1 for pages without inner pages.
    virtual int innerIndex() const { return -1; }
    virtual void setInnerIndex(int) {}
    // True while an inner page of speciality rows is shown.
    virtual bool onSpecialityPage() const { return false; }
    // The grids of the page, the one shown first.
    virtual std::vector<FormGrid*> grids() const = 0;
    // The models of every grid of the page, shown or not.
    virtual std::vector<DataRowsModel*> models() const = 0;
    // The marks of violated ratios: on the cells of every grid and on the
    // radio buttons of the forms of study that have some.
    virtual void setMarks(const std::shared_ptr<const ViolationMarks>& marks);
    // Whether a grid of the page shows a cell whose value was refused.
    bool showsRefusedCells() const;
    // On a small screen the grids come first: the heading and the unit
    // lines fold away (their texts stay in the tabs' and captions' tool
    // tips) and the forms of study take one line.
    void setCompact(bool compact);

signals:
    // A radio button or an inner page was picked: the window rebinds.
    void pageChanged();
    // A grid of the page lost the focus.
    void gridLeft();
    // A message of the value-entry rule or the database, for the window.
    void refused(const QString& message);
    void databaseError(const QString& message);
    // A paste left cells out: one message listing them.
    void pasteRefused(const QString& message);
    // Text typed into a cell is waiting to be posted.
    void valuePending();
    // An editor of a grid closed (its value posted, refused or dropped).
    void editorClosed();
    // A key typed into a cell was refused: why, for the status bar.
    void keyRefused(const QString& why);

protected:
    // The radio group "Выберите форму обучения" of the section's forms of
    // study, added to the layout; none for a section without a split.
    void addStudyFormGroup(QBoxLayout* layout);
    // A label that folds away on a small screen.
    static void makeFoldable(QWidget* widget);
    void connectGrid(FormGrid* grid);

    PageEnv env_;

private:
    const form::SectionInfo& section_;
    QButtonGroup* radio_ = nullptr;
    QGroupBox* radioBox_ = nullptr;
    bool compact_ = false;
};

}  // namespace kmt3::app
