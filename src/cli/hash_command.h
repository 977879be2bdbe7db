#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli hash: the digest of an institution's figures.
class HashCommand : public Command {
public:
    std::string name() const override { return "hash"; }
    std::string summary() const override { return "контрольная сумма показателей учреждения"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
