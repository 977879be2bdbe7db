#pragma once

#include "core/db/database.h"
#include "core/platform/program_folder.h"

class QWidget;

namespace kmt3::app {

// "Загрузить список учреждений…": the list of institutions the clerk
// received with the program, loaded after the first start (made with the
// sample list, or with another): chosen where documents are kept, the head
// institution's details are taken from it and every figure is kept. A list
// that cannot be taken is refused with its reason. True when the details
// changed.
bool loadInstitutionList(QWidget* window, db::Database& db, const ProgramFolder& folder);

}  // namespace kmt3::app
