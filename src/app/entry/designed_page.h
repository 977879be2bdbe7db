#pragma once

#include "app/entry/data_rows_model.h"
#include "app/entry/section_page.h"


namespace kmt3::app {

class ClassifierWindow;
class MarkedTabWidget;

// The page of a section with speciality rows, designed into the main window:
// inner pages of speciality rows (one per row that has them) and a page of
// total rows, all described by the form description.
class DesignedPage : public SectionPage {
    Q_OBJECT
public:
    DesignedPage(const PageEnv& env, const form::SectionInfo& section, QWidget* parent = nullptr);

    void bind(int institution, int vo) override;
    void clear() override;
    int innerIndex() const override;
    void setInnerIndex(int index) override;
    bool onSpecialityPage() const override;
    std::vector<FormGrid*> grids() const override;
    std::vector<DataRowsModel*> models() const override;
    // The cells, the radio buttons and the inner pages that hold marks.
    void setMarks(const std::shared_ptr<const ViolationMarks>& marks) override;

    MarkedTabWidget* innerPages() const { return inner_; }
    // The inner page shown.
    const form::InnerPage* currentPage() const;
    // The row of the speciality page shown, 0 on the totals page.
    int currentRow() const;
    FormGrid* specialityGrid(int innerIndex) const;
    DataRowsModel* specialityModel(int innerIndex) const;
    FormGrid* totalsGrid() const { return totalsGrid_; }
    DataRowsModel* totalsModel() const { return totalsModel_; }
    FormGrid* appendixGrid() const { return appendixGrid_; }
    DataRowsModel* appendixModel() const { return appendixModel_; }
    int totalsIndex() const;

    // The row menu of the speciality grids ("Добавить запись", "Удалить
    // запись"), at a row or on an empty grid.
    void showRowMenu(const QModelIndex& index, const QPoint& globalPos);
    // "Добавить запись": the classifier of the inner page shown, modal.
    void addSpecialities();
    ClassifierWindow* createClassifier();
    // "Удалить запись": the current speciality row, after the question.
    void deleteSpeciality();

signals:
    // Speciality rows were deleted: the window recomputes the totals.
    void specialityRowsChanged();

private:
    QWidget* makeInnerPage(const form::InnerPage& page);
    FormGrid* makeSpecialityGrid(QWidget* parent, const form::InnerPage& page);
    FormGrid* makeTotalsGrid(QWidget* parent);
    FormGrid* makeGrid(QWidget* parent, DataRowsModel* model, int frozenColumns);

    int boundInstitution_ = -1;
    int boundVo_ = 0;
    MarkedTabWidget* inner_ = nullptr;
    std::vector<FormGrid*> specialityGrids_;
    std::vector<DataRowsModel*> specialityModels_;
    FormGrid* totalsGrid_ = nullptr;
    DataRowsModel* totalsModel_ = nullptr;
    FormGrid* appendixGrid_ = nullptr;
    DataRowsModel* appendixModel_ = nullptr;
};

}  // namespace kmt3::app
