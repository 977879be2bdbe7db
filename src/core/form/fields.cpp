/*
 * Maps the value fields GR3 to GR28 between names and column numbers, builds SQL lists of them and
 * recognises the caption fields.
 */
#include "core/form/fields.h"

#include "core/platform/utf8_text.h"

namespace kmt3::form {

int valueColumnNumber(std::string_view field) {
    // Only "GR" plus one or two figures passes, in any case, so "gr7" gives 7.
    if (field.size() < 3 || field.size() > 4) return -1;
    if ((field[0] != 'G' && field[0] != 'g') || (field[1] != 'R' && field[1] != 'r')) return -1;
    int n = 0;
    for (std::size_t i = 2; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return -1;
        n = n * 10 + (field[i] - '0');
    }
    // A leading zero is refused: "GR03" and "GR0" give -1, as do "GR2" and "GR29".
    if (field[2] == '0') return -1;
    return n >= kFirstValueColumn && n <= kLastValueColumn ? n : -1;
}

std::string valueFieldName(int column) { return "GR" + std::to_string(column); }

// With last 4, before "SUM(" and after ")" the result is "SUM(GR3), SUM(GR4)"; a last below 3
// gives an empty string.
std::string valueFieldList(const FieldList& style) {
    std::string text;
    for (int c = kFirstValueColumn; c <= style.last; ++c) {
        if (c > kFirstValueColumn) text += style.separator;
        text += style.before;
        text += valueFieldName(c);
        text += style.after;
    }
    return text;
}

CaptionField captionField(std::string_view field) {
    if (equalsNoCase(field, "ID_ROW_NAME")) return CaptionField::RowName;
    if (equalsNoCase(field, "ID_ROW_NUM_Display")) return CaptionField::RowNumDisplay;
    if (equalsNoCase(field, "ID_ROW")) return CaptionField::RowNum;
    return CaptionField::None;
}

}  // namespace kmt3::form
