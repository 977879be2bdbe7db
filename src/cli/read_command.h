#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli read: what an output archive holds.
class ReadCommand : public Command {
public:
    std::string name() const override { return "read"; }
    std::string summary() const override { return "list the institutions and rows of an output archive"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
