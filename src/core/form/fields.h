#pragma once

#include <string>
#include <string_view>

namespace kmt3::form {

inline constexpr int kFirstValueColumn = 3;   // GR3
inline constexpr int kLastValueColumn = 28;   // GR28
inline constexpr int kValueColumnCount = kLastValueColumn - kFirstValueColumn + 1;

// "GR3" … "GR28" (any case) → 3 … 28; anything else → -1.
int valueColumnNumber(std::string_view field);
// 3 … 28 → "GR3" … "GR28".
std::string valueFieldName(int column);

// The caption fields a grid column may show instead of a value.
enum class CaptionField { None, RowName, RowNumDisplay, RowNum };
CaptionField captionField(std::string_view field);  // "ID_ROW_NAME", "ID_ROW_NUM_Display", "ID_ROW"

}  // namespace kmt3::form
