#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli diff: "Сравнить с выходным файлом", what changed in an
// institution's figures since an output archive was made.
class DiffCommand : public Command {
public:
    std::string name() const override { return "diff"; }
    std::string summary() const override { return "показатели учреждения, изменённые после выходного файла"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    // The workbook's rows are measured with fonts.
    bool needsGui(const Args& args) const override { return args.has("--xlsx"); }
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
