#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli details: an institution's details, printed or changed by the rules
// of the details window.
class DetailsCommand : public Command {
public:
    std::string name() const override { return "details"; }
    std::string summary() const override { return "print or change an institution's details"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
