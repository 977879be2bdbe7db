#pragma once

#include "core/db/database.h"
#include "core/form/form_description.h"

#include <QString>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QBoxLayout;

namespace kmt3::app {

class FormGrid;

// What every page works on: the connection and the form description, both
// owned by the main window and valid as long as it lives.
struct PageEnv {
    const db::Database& db;
    const form::FormDescription& description;
};

// One page of the section page control. Its tag is the section id.
class SectionPage : public QWidget {
    Q_OBJECT
public:
    SectionPage(const PageEnv& env, int sectionId, const QString& caption, QWidget* parent = nullptr);

    int sectionId() const { return sectionId_; }
    const QString& caption() const { return caption_; }
    // The form of study picked on the page's radio group: 1, 3, 5 or 7;
    // -1 when the page has no group or nothing is picked.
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

protected:
    // The radio group "Выберите форму обучения" with these items, added to
    // the layout.
    void addStudyFormGroup(QBoxLayout* layout, const QStringList& items);
    void connectGrid(FormGrid* grid);

    PageEnv env_;

private:
    int sectionId_;
    QString caption_;
    QButtonGroup* radio_ = nullptr;
};

}  // namespace kmt3::app
