#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli backup: a consistent copy of the database into dbkmt3.zip.
class BackupCommand : public Command {
public:
    std::string name() const override { return "backup"; }
    std::string summary() const override { return "копия базы данных в архив dbkmt3.zip"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
