#pragma once

#include "core/db/database.h"
#include "core/exchange/output_reader.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kmt3::exchange {

// A branch the head's database already lists that a branch's file is about:
// the same OKPO, or, where the file gives no OKPO, the same name (blanks
// around it and the case of letters aside). The same file added twice would
// count one branch twice in the summary and the federal file.
struct MatchingBranch {
    int id = 0;
    std::string name;
    std::string okpo;  // empty when matched by name
};
std::optional<MatchingBranch> matchingBranch(const db::Database& db, const OutputFileTables& file, std::size_t index);

// The question "Добавить филиал" asks then (caption "Сообщение", warning,
// Yes and No): Yes replaces that branch, No adds nothing.
std::string alreadyListedQuestion(const MatchingBranch& listed, const std::string& fileName);

}  // namespace kmt3::exchange
