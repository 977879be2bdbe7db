#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli print: the printed form ("Отчет", "Свод", "Пустой бланк") of one
// institution and form of study, as a PDF, RTF or text file.
class PrintCommand : public Command {
public:
    std::string name() const override { return "print"; }
    std::string summary() const override { return "печатная форма в файл PDF, RTF или текстовый"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    bool needsGui(const Args& /*args*/) const override { return true; }
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
