#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli branch: a branch added or deleted, as in the details window.
class BranchCommand : public Command {
public:
    std::string name() const override { return "branch"; }
    std::string summary() const override { return "добавление или удаление филиала"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
