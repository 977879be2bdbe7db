#pragma once

#include "core/db/database.h"
#include "core/form/form_description.h"
#include "core/platform/program_folder.h"
#include "core/print/printed_form.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;

namespace kmt3::app {

// "Отчеты": the printed forms of the selected institution. The user picks
// the kind of document, the form of study and the title page, and
// "Просмотр" shows the document in its preview.
class ReportsWindow : public QDialog {
    Q_OBJECT
public:
    // `institution` and `head`: the selected institution and its PARENT_ID.
    // A branch's database has no summary.
    ReportsWindow(const db::Database& db, const form::FormDescription& description, ProgramFolder folder,
                  int institution, int head, bool branchDatabase, QWidget* parent = nullptr);

    // What "Просмотр" prints as the controls stand.
    print::PrintRequest request() const;

    QButtonGroup* typeGroup() const { return type_; }
    QButtonGroup* voGroup() const { return vo_; }
    QGroupBox* voBox() const { return voBox_; }
    QCheckBox* titlePage() const { return title_; }
    QPushButton* showButton() const { return show_; }

private:
    // "Пустой бланк" takes no form of study and no title page choice; the
    // controls keep their values.
    void typeChanged();
    void showReport();

    const db::Database& db_;
    const form::FormDescription& description_;
    ProgramFolder folder_;
    int institution_;
    int head_;
    QButtonGroup* type_;
    QButtonGroup* vo_;
    QGroupBox* voBox_;
    QCheckBox* title_;
    QPushButton* show_;
};

}  // namespace kmt3::app
