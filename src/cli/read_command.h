#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli read: what an output archive holds.
class ReadCommand : public Command {
public:
    std::string name() const override { return "read"; }
    std::string summary() const override { return "учреждения и строки выходного архива"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
