#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli details: an institution's details, printed or changed by the rules
// of the details window.
class DetailsCommand : public Command {
public:
    std::string name() const override { return "details"; }
    std::string summary() const override { return "реквизиты учреждения: вывод или изменение"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
