#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kmt3::form {

inline constexpr int kFirstValueColumn = 3;   // GR3
inline constexpr int kLastValueColumn = 28;   // GR28
inline constexpr int kValueColumnCount = kLastValueColumn - kFirstValueColumn + 1;

// One thing per value column of a row, GR3 … GR28 in order.
template <typename T>
using ValueColumns = std::array<T, kValueColumnCount>;
// The place of column GRn (3 … 28) in them.
constexpr std::size_t valueIndex(int column) { return static_cast<std::size_t>(column - kFirstValueColumn); }

// The figures of one T_DATA row; nullopt is an empty (NULL) value.
using RowValues = ValueColumns<std::optional<double>>;

// "GR3" … "GR28" (any case) → 3 … 28; anything else → -1.
int valueColumnNumber(std::string_view field);
// 3 … 28 → "GR3" … "GR28".
std::string valueFieldName(int column);

// The value fields GR3 … GR<last> as SQL text: each name wrapped in `before`
// and `after`, joined by `separator`. {} gives "GR3, GR4, …, GR28";
// {.before = "SUM(", .after = ")"} gives "SUM(GR3), SUM(GR4), …";
// {.before = "ifnull(", .after = ",0)", .separator = "+", .last = 17} a sum.
struct FieldList {
    std::string_view before = {};
    std::string_view after = {};
    std::string_view separator = ", ";
    int last = kLastValueColumn;
};
std::string valueFieldList(const FieldList& style = {});

// The caption fields a grid column may show instead of a value.
enum class CaptionField { None, RowName, RowNumDisplay, RowNum };
CaptionField captionField(std::string_view field);  // "ID_ROW_NAME", "ID_ROW_NUM_Display", "ID_ROW"

}  // namespace kmt3::form
