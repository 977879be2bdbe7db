#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli branch: a branch added or deleted, as in the details window.
class BranchCommand : public Command {
public:
    std::string name() const override { return "branch"; }
    std::string summary() const override { return "add or delete a branch"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
