#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli diff: "Сравнить с выходным файлом", what changed in an
// institution's figures since an output archive was made.
class DiffCommand : public Command {
public:
    std::string name() const override { return "diff"; }
    std::string summary() const override { return "list the figures of an institution that differ from an output archive"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
