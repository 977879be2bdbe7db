#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli restore: the database put back from dbkmt3.zip, checked first.
class RestoreCommand : public Command {
public:
    std::string name() const override { return "restore"; }
    std::string summary() const override { return "восстановление базы данных из dbkmt3.zip"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
