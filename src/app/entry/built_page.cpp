/*
 * Builds a section page from the form description: a bold heading, the form-of-study group, the
 * main grid and, only for an appendix of type Built, a captioned panel with a second grid joined
 * to the first by a splitter. Each grid is made by makeGrid, which gives its model the described
 * columns, widths, frozen columns and key rule. bind adds the record, reads the total rows once
 * and splits them by row number between the main and appendix models. unknownFields checks the
 * same grids without building the page.
 */
#include "app/entry/built_page.h"

#include "app/entry/data_rows_model.h"
#include "app/entry/entry_rules.h"
#include "app/widgets/form_grid.h"
#include "app/widgets/form_grid_delegate.h"
#include "app/ui/plain_text.h"
#include "app/widgets/appendix_splitter.h"
#include "core/entry/add_record.h"
#include "core/entry/data_rows.h"
#include "core/form/codes.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace kmt3::app {

namespace {

// Bold, centred, wrapped caption in a styled panel, at least 25 pixels high even when its text is
// short.
QLabel* headingLabel(const QString& text, QWidget* parent) {
    auto* label = plainLabel(new QLabel(text, parent));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumHeight(25);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

// Each loaded row is moved into a model row whose second member is left empty; the argument is
// consumed.
std::vector<DataRowsModel::Row> asRows(std::vector<entry::DataRow> rows) {
    std::vector<DataRowsModel::Row> out;
    out.reserve(rows.size());
    for (auto& r : rows) out.push_back({std::move(r), {}});
    return out;
}

}  // namespace

BuiltPage::BuiltPage(const PageEnv& env, const form::SectionInfo& section, QWidget* parent)
    : SectionPage(env, section, parent) {
    // Object names carry the section id: section 12 gives cxTab12, lblName_12 and DBGrid_12, so
    // the widgets of different pages stay distinct by name.
    setObjectName(QStringLiteral("cxTab%1").arg(section.id));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    const int id = section.id;
    auto* heading = headingLabel(QString::fromStdString(section.heading()), this);
    heading->setObjectName(QStringLiteral("lblName_%1").arg(id));
    makeFoldable(heading);
    layout->addWidget(heading);
    addStudyFormGroup(layout);

    // The model exists before the grid because makeGrid sets its columns before attaching it.
    model_ = new DataRowsModel(env.entry, env.description, this);
    // An appendix grid is built for an appendix part described for built pages.
    if (!section.appendix || section.appendix->type != form::SectionType::Built) {
        // The main grid is made the same way in both branches; only the appendix case adds the
        // panel, the second model and the splitter.
        grid_ = makeGrid(model_, env.description.columns(id), this);
        layout->addWidget(grid_, 1);
    } else {
        grid_ = makeGrid(model_, env.description.columns(id), this);
        auto* lower = new QWidget(this);
        auto* lowerLayout = new QVBoxLayout(lower);
        lowerLayout->setContentsMargins(0, 0, 0, 0);
        lowerLayout->setSpacing(0);
        auto* panel = new QFrame(lower);
        panel->setObjectName(QStringLiteral("Panel_%1_Appendix").arg(id));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumHeight(30);
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(4, 1, 4, 1);
        panelLayout->setSpacing(0);
        auto* caption = plainLabel(new QLabel(QString::fromStdString(section.appendix->caption), panel));
        caption->setObjectName(QStringLiteral("lblName_%1_Appendix").arg(id));
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        caption->setWordWrap(true);
        caption->setMinimumHeight(15);
        auto* okei = plainLabel(new QLabel(QString::fromStdString(section.appendix->okei), panel));
        okei->setObjectName(QStringLiteral("lblOKEI_%1_Appendix").arg(id));
        okei->setWordWrap(true);
        makeFoldable(okei);
        // The caption's tool tip shows the caption and the okei text one under the other.
        caption->setToolTip(plainToolTip(caption->text() + QStringLiteral("\n") + okei->text()));
        panelLayout->addWidget(caption);
        panelLayout->addWidget(okei);
        lowerLayout->addWidget(panel);
        appendixModel_ = new DataRowsModel(env.entry, env.description, this);
        // The appendix grid has its own model and takes the appendix columns of the same section
        // id.
        appendixGrid_ = makeGrid(appendixModel_, env.description.appendixColumns(id), lower);
        appendixGrid_->setObjectName(QStringLiteral("DBGrid_%1_Appendix").arg(id));
        lowerLayout->addWidget(appendixGrid_, 1);
        auto* splitter = new AppendixSplitter(grid_, lower, appendixGrid_, this);
        splitter->setObjectName(QStringLiteral("cxSplitter_%1_Appendix").arg(id));
        layout->addWidget(splitter, 1);
    }
    grid_->setObjectName(QStringLiteral("DBGrid_%1").arg(id));
    // A screen reader names the tables by the form's captions.
    grid_->view()->setAccessibleName(QString::fromStdString(section.heading()));
    // The appendix table is named by the appendix caption, and only when the page has one.
    if (appendixGrid_ != nullptr) appendixGrid_->view()->setAccessibleName(QString::fromStdString(section.appendix->caption));

    // Locked cells of the main table: drawn shaded, no typing.
    model_->setCellRule(lockedCellRule(env_.description, id, false));
}

// Columns are set on the model before it is attached, then each grid column gets the width from
// its description.
FormGrid* BuiltPage::makeGrid(DataRowsModel* model, const std::vector<form::FormColumn>& description,
                              QWidget* parent) {
    auto* grid = new FormGrid(parent);
    model->setColumns(columnsFromDescription(description));
    grid->setModel(model);
    int frozen = 0;
    for (std::size_t i = 0; i < model->columns().size(); ++i) {
        const auto& c = model->columns()[i];
        grid->setColumnWidth(static_cast<int>(i), c.width);
        // The frozen columns run up to and including the last column with a tooltip: with tooltips
        // on columns 0 and 2, frozen ends as 3.
        if (c.tooltip) frozen = static_cast<int>(i) + 1;
    }
    grid->setFrozenColumns(frozen);
    grid->setNameColumn(nameColumnOf(model->columns()));
    const int sectionId = this->sectionId();
    // The section id is captured by value, so each typed character is judged by typedKeyRefusal
    // for this section.
    grid->view()->gridDelegate()->setKeyRule(
        [sectionId](QChar c, const QString& after) { return typedKeyRefusal(c, after, sectionId); });
    connectGrid(grid);
    return grid;
}

std::vector<QString> BuiltPage::unknownFields(const form::FormDescription& description,
                                              const form::SectionInfo& section) {
    // The grids of the page: the main table's, and the appendix part's where
    // it is described for built pages.
    std::vector<QString> unknown;
    // Only the unknown-field list is kept; the columns built here are discarded.
    columnsFromDescription(description.columns(section.id), &unknown);
    // This test matches the constructor's, so exactly the grids a page would build are checked.
    if (section.appendix && section.appendix->type == form::SectionType::Built)
        columnsFromDescription(description.appendixColumns(section.id), &unknown);
    return unknown;
}

void BuiltPage::bind(int institution, int vo) {
    const int id = sectionId();
    // The record for this institution, form, section and vo is added on every bind, before the
    // rows are read.
    entry::addRecord(env_.db, institution, form::kFormId, id, vo);
    auto rows = entry::loadTotalRows(env_.db, institution, form::kFormId, vo, id);
    // Rows with row at most maxMainRow go to the main model, rows at least minAppendixRow to the
    // appendix model when it exists: with 10 and 11, row 10 is main and row 11 appendix. A row
    // matching both goes to both; one matching neither is dropped.
    const int maxMain = env_.description.maxMainRow(id);
    std::vector<entry::DataRow> main, appendix;
    for (const auto& r : rows) {
        if (r.key.row <= maxMain) main.push_back(r);
        if (appendixModel_ != nullptr && r.key.row >= env_.description.minAppendixRow(id)) appendix.push_back(r);
    }
    model_->setRows(asRows(std::move(main)));
    if (appendixModel_ != nullptr) appendixModel_->setRows(asRows(std::move(appendix)));
}

void BuiltPage::clear() {
    model_->clear();
    if (appendixModel_ != nullptr) appendixModel_->clear();
}

// The second entry is null when the page has no appendix part; grids, below, leaves it out
// instead.
std::vector<DataRowsModel*> BuiltPage::models() const { return {model_, appendixModel_}; }

std::vector<FormGrid*> BuiltPage::grids() const {
    std::vector<FormGrid*> list{grid_};
    if (appendixGrid_ != nullptr) list.push_back(appendixGrid_);
    return list;
}

}  // namespace kmt3::app
