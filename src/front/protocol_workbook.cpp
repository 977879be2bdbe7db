#include "front/protocol_workbook.h"

#include "core/checks/check_messages.h"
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
    QString format;    // of a number
    int maxChars = 0;  // wider texts wrap; 0: as wide as the widest
};

// The columns, left to right; a row of the sheet holds one value for each.
// Their widths at most add up to a landscape sheet of paper, so that the
// protocol prints at its own type size: long texts wrap.
const std::vector<Column>& columns() {
    static const std::vector<Column> c = {
        {QStringLiteral("Образовательное учреждение"), Kind::Text, {}, 16},
        {QStringLiteral("Код ОУ"), Kind::Number, QStringLiteral("0"), 0},
        {QStringLiteral("Контроль"), Kind::Text, {}, 13},
        {QStringLiteral("Форма обучения"), Kind::Text, {}, 13},
        {QStringLiteral("Раздел"), Kind::Text, {}, 0},
        {QStringLiteral("Строка"), Kind::Number, QStringLiteral("00"), 0},
        {QStringLiteral("Графа"), Kind::Number, QStringLiteral("0"), 0},
        {QStringLiteral("Специальность (государство)"), Kind::Text, {}, 20},
        {QStringLiteral("Контрольное соотношение"), Kind::Text, {}, 32},
        {QStringLiteral("Значения"), Kind::Text, {}, 18},
    };
    return c;
}

constexpr double kFontSize = 8;
// What a character of the sheet's font takes at most, as a part of its
// size, and the room around a cell's text.
constexpr double kCharWidth = 0.62;
constexpr double kBoldCharWidth = 0.7;
constexpr double kPad = 8;

double widthOf(qsizetype chars, bool bold) {
    return static_cast<double>(chars) * kFontSize * (bold ? kBoldCharWidth : kCharWidth) + kPad;
}

// The longest word of a text, in characters.
qsizetype longestWord(const QString& text) {
    qsizetype longest = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longest = std::max(longest, word.size());
    return longest;
}

}  // namespace

QString protocolRowText(const form::FormDescription& description, const checks::ProtocolRecord& record) {
    if (record.cell.row <= 0) return {};
    for (const auto& row : description.rows(record.cell.section))
        if (row.rowNum == record.cell.row && !row.display.empty()) return QString::fromStdString(row.display);
    return QStringLiteral("%1").arg(record.cell.row, 2, 10, QLatin1Char('0'));
}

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
    sheet.repeatedRows = 1;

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
            // The row as every view of the protocol shows it.
            r.cell.row > 0 ? std::optional<double>(protocolRowText(description, r).toDouble()) : std::nullopt,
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
                widest[c] = std::max({widest[c], cols[c].format.size(), QString::number(*number).size()});
            }
            sheet.cells.push_back(std::move(cell));
        }
        ++row;
    }

    if (records.empty()) {
        reports::SheetCell clean;
        clean.row = 1;
        clean.columnSpan = static_cast<int>(cols.size());
        clean.text = QString::fromUtf8(checks::kNoErrorsMessage.data(),
                                       static_cast<qsizetype>(checks::kNoErrorsMessage.size()));
        sheet.cells.push_back(clean);
        sheet.filterRow = -1;
    }

    // Every word of a title shows whole; the texts as wide as the widest,
    // up to their column's limit, beyond which they wrap.
    for (std::size_t c = 0; c < cols.size(); ++c) {
        qsizetype chars = widest[c];
        if (cols[c].maxChars > 0) chars = std::min<qsizetype>(chars, cols[c].maxChars);
        sheet.columnWidths.push_back(std::max(widthOf(longestWord(cols[c].title), true), widthOf(chars, false)));
    }
    // Rows as high as their wrapped texts: a spreadsheet does not make them
    // so when it opens the book.
    reports::fitRowHeights(sheet, book.fontFamily, book.fontSize);
    book.sheets.push_back(std::move(sheet));
    return book;
}

}  // namespace kmt3::front
