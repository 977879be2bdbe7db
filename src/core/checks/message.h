#pragma once

#include <string>

namespace kmt3::checks {

// A message the front end shows for an operation of core: its text (line
// breaks as the form writes them), caption and icon.
enum class MessageIcon { Information, Warning, Error };

struct Message {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Information;
};

}  // namespace kmt3::checks
