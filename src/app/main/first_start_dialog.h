#pragma once

#include "core/platform/program_folder.h"
#include "front/program_setup.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace kmt3::app {

// The first start of an installed program: whom the program keeps the form
// for (a head institution, with the list of institutions the clerk received
// or the sample the program comes with; or a branch, whose name is asked
// next), before its database is made.
class FirstStartDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstStartDialog(const ProgramFolder& folder, QWidget* parent = nullptr);

    front::FirstDatabase choice() const;

private:
    void chooseList();

    ProgramFolder folder_;
    QRadioButton* head_;
    QRadioButton* branch_;
    QLineEdit* list_;
    QLabel* sampleWarning_;
    std::filesystem::path chosen_;
};

}  // namespace kmt3::app
