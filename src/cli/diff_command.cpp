#include "cli/diff_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/entry/dictionary.h"
#include "core/exchange/file_changes.h"
#include "core/form/form_description.h"
#include "core/platform/number_text.h"
#include "core/platform/paths.h"

#include <map>
#include <ostream>

namespace kmt3::cli {

namespace {

std::string valueText(const std::optional<double>& v) { return v ? formatValue(*v) : std::string(); }

std::string twoDigits(int row) { return (row >= 0 && row < 10 ? "0" : "") + std::to_string(row); }

}  // namespace

std::vector<Syntax> DiffCommand::syntaxes() const {
    return {
        {.options = {databaseOption(), institutionOption("учреждение (по умолчанию головное, в базе данных филиала\n"
                                                         "её единственное учреждение)")},
         .arguments = {{"АРХИВ",
                        "выходной файл (по умолчанию самый новый архив в Outputdata,\n"
                        "SubmitData и SendData: тот, что сформирован позже других по\n"
                        "времени, записанному в нём)",
                        true}}}};
}

std::string DiffCommand::description() const {
    return "  Сравнивает показатели учреждения с выходным файлом и выводит каждую ячейку, чей\n"
           "  показатель отличается, по ячейке в строке: форма обучения (VO), раздел, строка,\n"
           "  специальность (код и наименование, пусто у итоговой строки), графа, значение в\n"
           "  файле и значение сейчас через табуляцию; отсутствующее значение пусто.\n"
           "  Код завершения: 0 — изменений нет, 1 — показатели изменены, 2 — ошибка или\n"
           "  учреждения нет в файле.\n";
}

int DiffCommand::run(Context& ctx, const Args& args) {
    db::Database db = openDatabase(ctx, args);
    const int institution = selectedInstitution(args, db);
    std::filesystem::path archive;
    if (!args.arguments().empty()) {
        archive = fromUtf8(args.arguments().front());
    } else if (const auto last = exchange::lastOutputArchive(ctx.folder, ctx.settings.archivePassword); last.archive) {
        archive = *last.archive;
        ctx.err << "Сравнение с файлом " << toUtf8(archive) << " (сформирован " << last.written << ")\n";
    } else {
        ctx.err << terminalText(last.sameTime.empty() ? exchange::noOutputArchiveMessage().text
                                                      : exchange::sameTimeArchivesMessage(last).text)
                << "\n";
        return kExitError;
    }

    const auto result = exchange::compareWithOutputArchive(db, institution, archive, ctx.settings.archivePassword);
    if (!result.institutionInFile) {
        ctx.err << terminalText(exchange::notInFileMessage(archive).text) << "\n";
        return kExitError;
    }
    if (result.changes.empty()) {
        ctx.err << terminalText(exchange::unchangedMessage(archive).text) << "\n";
        return kExitOk;
    }
    const auto description = form::FormDescription::load(db, form::kFormId);
    std::map<int, std::string> entries;
    for (const auto& c : result.changes) {
        if (c.dicVal != 0 && !entries.count(c.dicVal)) entries[c.dicVal] = entry::entryText(db, c.dicVal);
        const std::string section = description.sectionNumber(c.section);
        ctx.out << c.vo << '\t' << (section.empty() ? std::to_string(c.section) : section) << '\t' << twoDigits(c.row)
                << '\t' << (c.dicVal != 0 ? entries[c.dicVal] : std::string()) << '\t' << c.column << '\t'
                << valueText(c.inFile) << '\t' << valueText(c.now) << '\n';
    }
    return kExitFinding;
}

}  // namespace kmt3::cli
