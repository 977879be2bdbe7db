#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli gen: fill a database with generated figures.
class GenCommand : public Command {
public:
    std::string name() const override { return "gen"; }
    std::string summary() const override { return "заполнение базы данных сформированными показателями (для проверок)"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
