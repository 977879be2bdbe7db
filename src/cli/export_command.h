#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli export: the output archive for the head institution or for the
// federal body, after the same gate as the window's buttons.
class ExportCommand : public Command {
public:
    std::string name() const override { return "export"; }
    std::string summary() const override { return "выходной файл для головного учреждения или федерального органа"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
