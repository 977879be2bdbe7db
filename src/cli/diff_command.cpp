/*
 * Implements the diff command, which compares an institution's current figures with an output
 * archive. Run picks the archive (given, or the newest found) and gets the changed cells from
 * compareWithOutputArchive. It turns each change into a Line of display text, caching dictionary
 * entries. The lines go to stdout as tab-separated rows and, with --xlsx, also to a workbook built
 * by workbookOf. The exit code tells no change (0), changes (1) or error (2).
 */
#include "cli/diff_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/entry/dictionary.h"
#include "core/exchange/file_changes.h"
#include "core/form/form_description.h"
#include "core/platform/number_text.h"
#include "core/platform/paths.h"
#include "front/report_file.h"
#include "reports/workbook.h"

#include <map>
#include <ostream>
#include <vector>

namespace kmt3::cli {

namespace {

// An absent value becomes empty text, so a missing cell shows as an empty field between tabs.
std::string valueText(const std::optional<double>& v) { return v ? formatValue(*v) : std::string(); }

// Pads rows 0–9 to two digits: row 1 gives "01", while row 12 stays "12"; negative rows are not
// padded.
std::string twoDigits(int row) { return (row >= 0 && row < 10 ? "0" : "") + std::to_string(row); }

QString qs(const std::string& s) { return QString::fromStdString(s); }

// One changed cell as its fields are written: the section and the row in
// the words the form uses ("Раздел 2.1.1", "строка 01"), so that a
// spreadsheet opening the text keeps them as they are instead of taking a
// date or a number without its zero.
struct Line {
    std::string studyForm;
    std::string section;
    std::string row;
    // The dictionary text for the row's speciality; it stays empty when the change has dicVal 0.
    std::string speciality;
    int column = 0;
    // The value in the archive and the current value; either may be absent.
    std::optional<double> inFile;
    std::optional<double> now;
};

// Shared by the text output and the workbook; its seven entries also set the span of the
// "unchanged" cell.
const std::vector<std::string> kHeadings = {"Форма обучения", "Раздел",  "Строка", "Специальность",
                                            "Графа",          "В файле", "Сейчас"};

// The lines as a workbook: a sheet "Изменения", the headings with a filter,
// a line a row, the figures numbers to every digit.
reports::Workbook workbookOf(const std::vector<Line>& lines, const std::string& none) {
    reports::Workbook book;
    book.title = QStringLiteral("Изменения после выходного файла");
    book.fontSize = 9;
    reports::Sheet sheet;
    sheet.name = QStringLiteral("Изменения");
    sheet.landscape = true;
    // A 10 mm margin in points: 10 × 72 / 25.4 ≈ 28.35.
    sheet.margin = 10 * 72 / 25.4;
    // The filter sits on heading row 0 only when there are lines; an empty list gets -1 instead.
    sheet.filterRow = lines.empty() ? -1 : 0;
    sheet.frozenRows = 1;
    sheet.repeatedRows = 1;
    // One width per heading, seven in all, in the same order as kHeadings.
    sheet.columnWidths = {130, 80, 60, 260, 45, 90, 90};
    for (std::size_t c = 0; c < kHeadings.size(); ++c) {
        reports::SheetCell h;
        h.column = static_cast<int>(c);
        h.text = qs(kHeadings[c]);
        h.bold = true;
        h.frame = true;
        h.wrap = true;
        h.align = reports::Align::Center;
        sheet.cells.push_back(h);
    }
    // Data rows start at 1, beneath the headings in row 0; each line takes one row.
    int row = 1;
    for (const auto& l : lines) {
        const auto text = [&](int column, const std::string& t) {
            reports::SheetCell c;
            c.row = row;
            c.column = column;
            c.text = qs(t);
            c.frame = true;
            c.wrap = true;
            sheet.cells.push_back(c);
        };
        // Number cells are right-aligned; an absent value leaves a framed cell with no number and
        // no format.
        const auto figure = [&](int column, std::optional<double> v, const QString& format) {
            reports::SheetCell c;
            c.row = row;
            c.column = column;
            c.frame = true;
            c.align = reports::Align::Right;
            if (v) {
                c.number = *v;
                c.numberFormat = format;
            }
            sheet.cells.push_back(c);
        };
        // Derives a number format from the value's formatted text via figureOf, so the shown
        // digits are kept. It falls back to "General" when the value is absent or figureOf yields
        // nothing.
        const auto formatOf = [](std::optional<double> v) {
            const auto f = v ? reports::figureOf(QString::fromStdString(formatValue(*v))) : std::nullopt;
            return f ? f->format : QStringLiteral("General");
        };
        text(0, l.studyForm);
        text(1, l.section);
        text(2, l.row);
        text(3, l.speciality);
        // The column number is written as an integer with format "0".
        figure(4, l.column, QStringLiteral("0"));
        figure(5, l.inFile, formatOf(l.inFile));
        figure(6, l.now, formatOf(l.now));
        ++row;
    }
    // With no changes, one cell in row 1 spanning all seven columns holds the "unchanged" message.
    if (lines.empty()) {
        reports::SheetCell c;
        c.row = 1;
        c.columnSpan = static_cast<int>(kHeadings.size());
        c.text = qs(none);
        c.wrap = true;
        sheet.cells.push_back(c);
    }
    // Row heights are fitted only after every cell is added, using the book's font family and
    // size.
    reports::fitRowHeights(sheet, book.fontFamily, book.fontSize);
    book.sheets.push_back(std::move(sheet));
    return book;
}

}  // namespace

std::vector<Syntax> DiffCommand::syntaxes() const {
    return {{.options = {databaseOption(),
                         institutionOption("учреждение (по умолчанию головное, в базе данных филиала\n"
                                           "её единственное учреждение)"),
                         {"--xlsx", "ФАЙЛ",
                          "изменения ещё и книгой Excel: те же столбцы, фильтр по ним,\n"
                          "показатели числами"}},
             .arguments = {{"АРХИВ",
                            "выходной файл (по умолчанию самый новый архив в Outputdata,\n"
                            "SubmitData и SendData: тот, что сформирован позже других по\n"
                            "времени, записанному в нём)",
                            true}}}};
}

std::string DiffCommand::description() const {
    return "  Сравнивает показатели учреждения с выходным файлом и выводит каждую ячейку, чей\n"
           "  показатель отличается, по ячейке в строке после строки заголовков: форма\n"
           "  обучения, раздел («Раздел 2.1.1»), строка («строка 01»), специальность (код и\n"
           "  наименование, пусто у итоговой строки), графа, значение в файле и значение\n"
           "  сейчас через табуляцию; отсутствующее значение пусто. Так таблица, открывающая\n"
           "  вывод, не примет раздел за дату и не потеряет ноль строки.\n"
           "  Код завершения: 0 — изменений нет, 1 — показатели изменены, 2 — ошибка или\n"
           "  учреждения нет в файле.\n";
}

int DiffCommand::run(Context& ctx, const Args& args) {
    // An --xlsx given with an empty value is a usage failure, raised before the database is
    // opened.
    const std::string xlsx = args.value("--xlsx");
    if (args.has("--xlsx") && xlsx.empty()) throw Failure(FailureKind::Usage, "имя файла не может быть пустым");
    db::Database db = openDatabase(ctx, args);
    const int institution = selectedInstitution(args, db);
    std::filesystem::path archive;
    // An explicit archive argument wins. Otherwise the newest output archive is used and announced
    // on stderr with its written time. If there is none, the error names either no archive or
    // several archives sharing the same time, and exits 2.
    if (!args.arguments().empty()) {
        archive = fromUtf8(args.arguments().front());
    } else if (const auto last = exchange::lastOutputArchive(ctx.folder, ctx.settings.archivePassword); last.archive) {
        archive = *last.archive;
        ctx.err << "Сравнение с файлом " << quotedPath(archive) << " (сформирован " << last.written << ")\n";
    } else {
        ctx.err << terminalText(last.sameTime.empty() ? exchange::noOutputArchiveMessage().text
                                                      : exchange::sameTimeArchivesMessage(last).text)
                << "\n";
        return kExitError;
    }

    const auto result = exchange::compareWithOutputArchive(db, institution, archive, ctx.settings.archivePassword);
    // An institution absent from the archive is an error (exit 2), not an empty diff.
    if (!result.institutionInFile) {
        ctx.err << terminalText(exchange::notInFileMessage(archive).text) << "\n";
        return kExitError;
    }
    const auto description = form::FormDescription::load(db, form::kFormId);
    // Caches dictionary text per dicVal, so each entry is read once however many changes share it;
    // dicVal 0 has no entry.
    std::map<int, std::string> entries;
    std::vector<Line> lines;
    for (const auto& c : result.changes) {
        if (c.dicVal != 0 && !entries.count(c.dicVal)) entries[c.dicVal] = entry::entryText(db, c.dicVal);
        const std::string section = description.sectionNumber(c.section);
        const std::string voLabel = description.voLabel(c.vo);
        // A study-form label longer than two bytes loses its first two bytes; otherwise the
        // numeric vo is shown. A section with no number falls back to its numeric id.
        lines.push_back({voLabel.size() > 2 ? voLabel.substr(2) : std::to_string(c.vo),
                         "Раздел " + (section.empty() ? std::to_string(c.section) : section),
                         "строка " + twoDigits(c.row), c.dicVal != 0 ? entries[c.dicVal] : std::string(), c.column,
                         c.inFile, c.now});
    }
    const std::string unchanged = exchange::unchangedMessage(archive).text;
    // The workbook is written before the emptiness check, so an unchanged result still produces a
    // file holding the message cell.
    if (!xlsx.empty()) front::writeReportFile(workbookOf(lines, terminalText(unchanged)), fromUtf8(xlsx));
    // No changes: the message goes to stderr, stdout stays empty, and the exit code is 0.
    if (lines.empty()) {
        ctx.err << terminalText(unchanged) << "\n";
        return kExitOk;
    }
    for (std::size_t i = 0; i < kHeadings.size(); ++i) ctx.out << (i > 0 ? "\t" : "") << kHeadings[i];
    ctx.out << '\n';
    for (const auto& l : lines)
        ctx.out << l.studyForm << '\t' << l.section << '\t' << l.row << '\t' << l.speciality << '\t' << l.column << '\t'
                << valueText(l.inFile) << '\t' << valueText(l.now) << '\n';
    // kExitFinding signals that figures changed (code 1 in the help).
    return kExitFinding;
}

}  // namespace kmt3::cli
