#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli check: "Протокол контроля" for one institution.
class CheckCommand : public Command {
public:
    std::string name() const override { return "check"; }
    std::string summary() const override { return "run the control checks for an institution and print the protocol"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
