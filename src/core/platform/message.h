#pragma once

#include <string>
#include <string_view>

namespace kmt3 {

// A message the front end shows for an operation of core: its text (line
// breaks as the form writes them), caption and icon.
enum class MessageIcon { Information, Warning, Error };

struct Message {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::Information;
};

// The captions of the form's message boxes: errors, and notices, results
// and questions.
inline constexpr std::string_view kErrorCaption = "Ошибка";
inline constexpr std::string_view kMessageCaption = "Сообщение";

}  // namespace kmt3
