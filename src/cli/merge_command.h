#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli merge: a branch's file taken into the head institution's database,
// as a new branch or in place of a listed one.
class MergeCommand : public Command {
public:
    std::string name() const override { return "merge"; }
    std::string summary() const override { return "take a branch's file into the database as a new branch or in place of one"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
