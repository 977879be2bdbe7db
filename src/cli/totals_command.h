#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli totals: recompute the total rows of the speciality sections
// (UpdateDataR) for one institution and form of study.
class TotalsCommand : public Command {
public:
    std::string name() const override { return "totals"; }
    std::string summary() const override { return "пересчёт итоговых строк по строкам специальностей"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
