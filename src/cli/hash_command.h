#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli hash: the digest of an institution's figures.
class HashCommand : public Command {
public:
    std::string name() const override { return "hash"; }
    std::string summary() const override { return "print the digest of an institution's figures"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
