#pragma once

#include "core/form/form_description.h"

#include <string>

namespace kmt3::form {

// Where a cell of the form lies, as the windows name it to the user:
// "Раздел 2.2, строка 01, графа 3" (the row as the form prints it).
std::string cellRoom(const FormDescription& description, int section, int row, int column);

}  // namespace kmt3::form
