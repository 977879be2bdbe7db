#pragma once

#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

namespace kmt3::app {

class MainWindow;

// The start of the program: opens the database and decides the first window.
// On a branch database's first run the branch's name is asked first. Returns
// the main window, shown maximised and deleted when it closes, or nullptr
// when the program ends (after the error message, or "Отмена").
MainWindow* startProgram(const ProgramFolder& folder, const Settings& settings);

}  // namespace kmt3::app
