/*
 * Builds the list of every command the CLI offers, one fresh instance of each, owned by the caller
 * through unique_ptr. Each Command supplies its own name, syntaxes, usage and run; this function
 * only gathers them.
 */
#include "cli/command.h"

#include "cli/backup_command.h"
#include "cli/branch_command.h"
#include "cli/check_command.h"
#include "cli/db_command.h"
#include "cli/details_command.h"
#include "cli/diff_command.h"
#include "cli/export_command.h"
#include "cli/gate_command.h"
#include "cli/gen_command.h"
#include "cli/hash_command.h"
#include "cli/merge_command.h"
#include "cli/print_command.h"
#include "cli/read_command.h"
#include "cli/restore_command.h"
#include "cli/send_command.h"
#include "cli/totals_command.h"

namespace kmt3::cli {

std::vector<std::unique_ptr<Command>> allCommands() {
    // The order of the pushes below is the order of the returned list, and a command class that is
    // not pushed here is not in it.
    std::vector<std::unique_ptr<Command>> list;
    list.push_back(std::make_unique<DbCommand>());
    list.push_back(std::make_unique<GenCommand>());
    list.push_back(std::make_unique<TotalsCommand>());
    list.push_back(std::make_unique<CheckCommand>());
    list.push_back(std::make_unique<GateCommand>());
    list.push_back(std::make_unique<ExportCommand>());
    list.push_back(std::make_unique<SendCommand>());
    list.push_back(std::make_unique<ReadCommand>());
    list.push_back(std::make_unique<DiffCommand>());
    list.push_back(std::make_unique<HashCommand>());
    list.push_back(std::make_unique<PrintCommand>());
    list.push_back(std::make_unique<MergeCommand>());
    list.push_back(std::make_unique<BackupCommand>());
    list.push_back(std::make_unique<RestoreCommand>());
    list.push_back(std::make_unique<DetailsCommand>());
    list.push_back(std::make_unique<BranchCommand>());
    return list;
}

}  // namespace kmt3::cli
