#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli db create|info|import
class DbCommand : public Command {
public:
    std::string name() const override { return "db"; }
    std::string summary() const override { return "create a database, describe it, import the institution list"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
