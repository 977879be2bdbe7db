#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli export: the output archive for the head institution or for the
// federal body, after the same gate as the window's buttons.
class ExportCommand : public Command {
public:
    std::string name() const override { return "export"; }
    std::string summary() const override { return "write the output archive for the head institution or the federal body"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
