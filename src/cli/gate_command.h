#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli gate: the checks that output runs first.
class GateCommand : public Command {
public:
    std::string name() const override { return "gate"; }
    std::string summary() const override { return "check every institution with data before output"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
