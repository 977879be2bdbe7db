#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli check: "Протокол контроля" for one institution.
class CheckCommand : public Command {
public:
    std::string name() const override { return "check"; }
    std::string summary() const override { return "контроль данных учреждения и протокол нарушений"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    // The workbook's rows are measured with fonts.
    bool needsGui(const Args& args) const override { return args.has("--xlsx"); }
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
