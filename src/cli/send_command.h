#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli send: a copy of the final file to the collection server.
class SendCommand : public Command {
public:
    std::string name() const override { return "send"; }
    std::string summary() const override { return "итоговый файл в SendData и его отправка на сервер сбора"; }
    std::vector<Syntax> syntaxes() const override;
    std::string description() const override;
    int run(Context& ctx, const Args& args) override;
};

}  // namespace kmt3::cli
