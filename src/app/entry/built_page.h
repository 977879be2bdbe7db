#pragma once

#include "app/entry/section_page.h"

class QLabel;
class QSplitter;

namespace kmt3::app {

class DataRowsModel;

// A page built from the form description: heading, form-of-study group,
// the grid of the main table and, where the section has one, the appendix
// part under a splitter.
class BuiltPage : public SectionPage {
    Q_OBJECT
public:
    BuiltPage(const PageEnv& env, const form::SectionInfo& section, QWidget* parent = nullptr);

    void bind(int institution, int vo) override;
    void clear() override;
    std::vector<FormGrid*> grids() const override;
    std::vector<DataRowsModel*> models() const override;

    FormGrid* grid() const { return grid_; }
    FormGrid* appendixGrid() const { return appendixGrid_; }
    DataRowsModel* model() const { return model_; }
    DataRowsModel* appendixModel() const { return appendixModel_; }
    // Columns of a section's description that name a field the grids do not
    // know, one text a column, without building the page.
    static std::vector<QString> unknownFields(const form::FormDescription& description,
                                              const form::SectionInfo& section);

private:
    FormGrid* makeGrid(DataRowsModel* model, const std::vector<form::FormColumn>& description, QWidget* parent);

    FormGrid* grid_ = nullptr;
    FormGrid* appendixGrid_ = nullptr;
    DataRowsModel* model_ = nullptr;
    DataRowsModel* appendixModel_ = nullptr;
};

}  // namespace kmt3::app
