#pragma once

#include "cli/command.h"

namespace kmt3::cli {

// kmt3-cli send: a copy of the final file to the collection server.
class SendCommand : public Command {
public:
    std::string name() const override { return "send"; }
    std::string summary() const override { return "write the final file into SendData and send it to the server"; }
    std::string usage() const override;
    int run(Context& ctx, Args& args) override;
};

}  // namespace kmt3::cli
