#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli gen: fill a database with generated figures.
class GenCommand : public Command {
public:
    std::string name() const override { return "gen"; }
    std::string summary() const override { return "fill the database with generated figures (tests, demos)"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
