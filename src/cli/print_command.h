#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli print: the printed form ("Отчет", "Свод", "Пустой бланк") of one
// institution and form of study, as a PDF, RTF or text file.
class PrintCommand : public Command {
public:
    std::string name() const override { return "print"; }
    std::string summary() const override { return "write the printed form as a PDF, RTF or text file"; }
    std::string usage() const override;
    bool needsGui() const override { return true; }
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
