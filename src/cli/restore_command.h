#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli restore: the database put back from dbkmt3.zip, checked first.
class RestoreCommand : public Command {
public:
    std::string name() const override { return "restore"; }
    std::string summary() const override { return "put the database back from a backup archive"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
