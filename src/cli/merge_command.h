#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli merge: a branch's file taken into the head institution's database,
// as a new branch or in place of a listed one.
class MergeCommand : public Command {
public:
    std::string name() const override { return "merge"; }
    std::string summary() const override { return "файл филиала: просмотр, добавление, замена филиала"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
