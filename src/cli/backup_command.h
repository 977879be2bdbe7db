#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli backup: a consistent copy of the database into dbkmt3.zip.
class BackupCommand : public Command {
public:
    std::string name() const override { return "backup"; }
    std::string summary() const override { return "copy the database into dbkmt3.zip"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
