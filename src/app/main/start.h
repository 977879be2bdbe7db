#pragma once

#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <QIcon>

namespace kmt3::app {

class MainWindow;

// The start of the program: gives every window the program's icon, makes an
// installed program's folder on its first start, opens the database and
// decides the first window. On a branch database's first run the branch's
// name is asked first. Returns the main window, shown maximised and deleted
// when it closes, or nullptr when the program ends (after the error message,
// or "Отмена"). `settings` are those read at start; `reread`, when given,
// reads them again for each command that uses them.
MainWindow* startProgram(const ProgramFolder& folder, const Settings& settings, SettingsReader reread = {});

// The program's icon in every size it is drawn in.
QIcon programIcon();

}  // namespace kmt3::app
