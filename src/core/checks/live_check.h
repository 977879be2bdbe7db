#pragma once

#include "core/checks/evaluator.h"
#include "core/db/database.h"
#include "core/form/codes.h"

namespace kmt3::checks {

// The checks of one institution as the window runs them after each stored
// value: every ratio over its figures as the database now holds them, in
// memory. Nothing is written: T_ERROR keeps what the last run or gate left,
// and an institution without data is checked like any other (its zeros hold
// every ratio). Each record lists every cell its ratio reads in `cells`; a
// value that is not a finite number names its own cell.
Protocol checkInMemory(const db::Database& db, int institutionId, int formId = form::kFormId);

}  // namespace kmt3::checks
