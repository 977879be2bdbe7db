#pragma once

#include <string_view>

namespace kmt3::checks {

// The messages of the check run and of the two gates before output, with
// their own line breaks ("\r\n" in one, "\n\r" in the others).
inline constexpr std::string_view kNoDataMessage =
    "Невозможно провести проверку по формулам контроля, т.к.\r\nотсутствуют данные по выбранному "
    "образовательному учреждению.";
inline constexpr std::string_view kNoErrorsMessage = "Ошибки в протоколе контроля отсутствуют.";
inline constexpr std::string_view kHeadOutputNoDataMessage =
    "Данные для головного образовательного учреждения не формируются.\n\rОтсутствуют данные по филиалу(ам).";
inline constexpr std::string_view kHeadOutputErrorsMessage =
    "Данные для головного образовательного учреждения не формируются.\n\rНаличие ошибок в протоколе контроля.";
inline constexpr std::string_view kFederalOutputErrorsMessage =
    "Данные для Центрстат не формируются.\n\rНаличие ошибок в протоколе контроля.";

// The rule text of a protocol record for a cell whose stored value is not a
// finite number, after "Графа N строка NN: ".
inline constexpr std::string_view kNotFiniteRule = "в базе данных записано не число, проверка не выполнена";

}  // namespace kmt3::checks
