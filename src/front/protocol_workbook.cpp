#include "front/protocol_workbook.h"

#include "core/db/institutions.h"
#include "core/entry/dictionary.h"

#include <algorithm>
#include <map>
#include <optional>
#include <variant>

namespace kmt3::front {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

enum class Kind { Text, Number };

struct Column {
    QString title;
    Kind kind = Kind::Text;
    QString format;     // of a number
    int maxChars = 0;   // wider texts wrap; 0: as wide as the widest
};

// The columns, left to right; a row of the sheet holds one value for each.
const std::vector<Column>& columns() {
    static const std::vector<Column> c = {
        {QStringLiteral("Образовательное учреждение"), Kind::Text, {}, 40},
        {QStringLiteral("Код ОУ"), Kind::Number, QStringLiteral("0"), 0},
        {QStringLiteral("Контроль"), Kind::Text, {}, 0},
        {QStringLiteral("Форма обучения"), Kind::Text, {}, 0},
        {QStringLiteral("Раздел"), Kind::Text, {}, 0},
        {QStringLiteral("Строка"), Kind::Number, QStringLiteral("00"), 0},
        {QStringLiteral("Графа"), Kind::Number, QStringLiteral("0"), 0},
        {QStringLiteral("Специальность (государство)"), Kind::Text, {}, 40},
        {QStringLiteral("Контрольное соотношение"), Kind::Text, {}, 70},
        {QStringLiteral("Значения"), Kind::Text, {}, 40},
    };
    return c;
}

constexpr double kFontSize = 9;
// What a character of the sheet's font takes at most, as a part of its
// size, and the room around a cell's text.
constexpr double kCharWidth = 0.62;
constexpr double kBoldCharWidth = 0.7;
constexpr double kPad = 8;

double widthOf(qsizetype chars, bool bold) {
    return static_cast<double>(chars) * kFontSize * (bold ? kBoldCharWidth : kCharWidth) + kPad;
}

}  // namespace

reports::Workbook protocolWorkbook(const db::Database& db, const form::FormDescription& description,
                                   const std::vector<checks::ProtocolRecord>& records) {
    reports::Workbook book;
    book.title = QStringLiteral("Протокол контроля");
    book.fontSize = kFontSize;
    reports::Sheet sheet;
    sheet.name = QStringLiteral("Протокол контроля");
    sheet.landscape = true;
    sheet.margin = 10 * 72 / 25.4;
    sheet.filterRow = 0;
    sheet.frozenRows = 1;

    const auto& cols = columns();
    std::vector<qsizetype> widest(cols.size(), 0);
    for (std::size_t c = 0; c < cols.size(); ++c) {
        reports::SheetCell title;
        title.row = 0;
        title.column = static_cast<int>(c);
        title.text = cols[c].title;
        title.bold = true;
        title.frame = true;
        title.wrap = true;
        title.align = reports::Align::Center;
        sheet.cells.push_back(title);
    }

    std::map<int, std::string> names;
    for (const auto& e : db::listInstitutions(db)) names[e.id] = e.name;
    std::map<int, QString> entries;
    const auto entry = [&](int dicVal) -> QString {
        if (dicVal == 0) return {};
        auto it = entries.find(dicVal);
        if (it == entries.end()) it = entries.emplace(dicVal, qs(entry::entryText(db, dicVal))).first;
        return it->second;
    };

    int row = 1;
    for (const auto& r : records) {
        const std::string voLabel = description.voLabel(r.vo);
        const QString group = r.section == 0 ? QStringLiteral("Межраздельный контроль")
                                             : QStringLiteral("Раздел ") + qs(description.sectionNumber(r.section));
        const std::vector<std::variant<QString, std::optional<double>>> values = {
            qs(names.count(r.id) ? names[r.id] : std::string()),
            std::optional<double>(r.id),
            group,
            voLabel.size() > 2 ? qs(voLabel.substr(2)) : QString(),
            r.cell.section > 0 ? qs(description.sectionNumber(r.cell.section)) : QString(),
            r.cell.row > 0 ? std::optional<double>(r.cell.row) : std::nullopt,
            r.cell.column > 0 ? std::optional<double>(r.cell.column) : std::nullopt,
            entry(r.dicVal),
            qs(r.name),
            qs(r.err),
        };
        for (std::size_t c = 0; c < cols.size(); ++c) {
            reports::SheetCell cell;
            cell.row = row;
            cell.column = static_cast<int>(c);
            cell.frame = true;
            if (const auto* text = std::get_if<QString>(&values[c])) {
                cell.text = *text;
                cell.wrap = true;
                widest[c] = std::max(widest[c], cell.text.size());
            } else if (const auto& number = std::get<std::optional<double>>(values[c])) {
                cell.number = *number;
                cell.numberFormat = cols[c].format;
                cell.align = reports::Align::Center;
                widest[c] = std::max(widest[c], cols[c].format.size());
            }
            sheet.cells.push_back(std::move(cell));
        }
        ++row;
    }

    // Every title shows whole on one line; the texts as wide as the widest,
    // up to their column's limit, beyond which they wrap.
    for (std::size_t c = 0; c < cols.size(); ++c) {
        qsizetype chars = widest[c];
        if (cols[c].maxChars > 0) chars = std::min<qsizetype>(chars, cols[c].maxChars);
        sheet.columnWidths.push_back(std::max(widthOf(cols[c].title.size(), true), widthOf(chars, false)));
    }
    book.sheets.push_back(std::move(sheet));
    return book;
}

}  // namespace kmt3::front
