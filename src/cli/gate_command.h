#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli gate: the checks that output runs first.
class GateCommand : public Command {
public:
    std::string name() const override { return "gate"; }
    std::string summary() const override { return "контроль всех учреждений с данными перед выводом"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
