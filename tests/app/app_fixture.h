#pragma once

#include "app/main/main_window.h"
#include "app/main/user_dialogs.h"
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

}  // namespace kmt3::test
