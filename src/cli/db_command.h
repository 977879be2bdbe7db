/*
 * Declares the db command as a Command override: its name and one-line summary are fixed inline,
 * and its syntaxes, help description and run are overridden.
 */
#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli db create|info|import
class DbCommand : public Command {
public:
    std::string name() const override { return "db"; }
    std::string summary() const override { return "создание базы данных, её описание, загрузка списка учреждений"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
