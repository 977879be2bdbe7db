#pragma once

#include "cli/command.h"
#include "core/db/database.h"

namespace kmt3::cli {

// The institution a command works on: --institution ID, else the head
// institution of the database (ID = PARENT_ID), else, in a branch's database,
// its only institution. Throws a Failure when there is none or the ID is unknown.
int selectedInstitution(const Args& args, const db::Database& db);

// The institution's PARENT_ID (the head whose data the final gate looks at).
int parentOf(const db::Database& db, int institutionId);

}  // namespace kmt3::cli
