#pragma once

#include "app/main/main_window.h"
#include "app/ui/user_dialogs.h"
#include "fixtures/test_support.h"

#include <memory>

namespace kmt3::test {

// A program folder with a head database holding a head institution (id 1)
// and `branches` branches (ids 2, 3, …), and a recorder for every message.
struct AppFixture {
    TestFolder folder;
    app::RecordingDialogs* dialogs;

    explicit AppFixture(int branches = 2, bool branchDatabase = false);
    ~AppFixture();
    // A main window on the folder, shown (so that it has built its pages).
    std::unique_ptr<app::MainWindow> openWindow();
};

// Shows a section's page as a user picks it: the page, the form of study, the
// inner page, then the page change.
void showPage(app::MainWindow& w, int section, int vo = 0, int inner = -1);

}  // namespace kmt3::test

namespace kmt3::app {
class DataRowsModel;
}

namespace kmt3::test {

// The grid column of a model that shows GRn; -1 when none.
int columnOf(const app::DataRowsModel& model, int gr);

}  // namespace kmt3::test
