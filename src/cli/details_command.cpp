/*
 * Implements the details command: its option syntax, its help text, and a run that prints or
 * changes an institution's details. Run parses every --set assignment before opening the database,
 * so a malformed one fails as a usage error without touching anything. It then optionally replaces
 * the head institution's details from a list file, saves the collected changes for the selected
 * institution, and reads the details back. It prints one tab-separated line per field: the column
 * name, the value and, for region and institution-type fields, the matching reference name.
 */
#include "cli/details_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/details/institution_details.h"
#include "core/details/reference_lists.h"
#include "core/platform/date_text.h"
#include "core/platform/paths.h"
#include "core/startup/institution_import.h"

#include <ostream>
#include <utility>
#include <vector>

namespace kmt3::cli {

std::vector<Syntax> DetailsCommand::syntaxes() const {
    // The atMostOne pairs forbid --from-list together with --set and together with --institution.
    return {{.options = {institutionOption("учреждение (по умолчанию головное)"),
                         {"--set", "ПОЛЕ=ЗНАЧЕНИЕ", "изменение поля; можно указать несколько раз", false, true},
                         {"--from-list", "СПИСОК",
                          "реквизиты головного учреждения из списка учреждений, полученного с программой"},
                         databaseOption()},
             .atMostOne = {{"--from-list", "--set"}, {"--from-list", "--institution"}}}};
}

std::string DetailsCommand::description() const {
    std::string fields;
    // Each column name gets a leading space, so the help ends with "Поля:" followed by the
    // space-separated column names.
    for (const auto& f : details::fields()) fields += " " + std::string(f.column);
    return "  Выводит реквизиты учреждения, по полю в строке: графу, её значение и, для TER и\n"
           "  TYPE_OU, наименование из справочника.\n"
           "  --set ПОЛЕ=ЗНАЧЕНИЕ изменяет поле по правилам окна реквизитов: наименование не\n"
           "  может быть пустым, текст не длиннее графы, в ОКПО цифры и пробелы, в телефонах\n"
           "  цифры, пробелы, «+», скобки и дефисы, Data в виде дд.ММ.гггг, TER и TYPE_OU —\n"
           "  коды из справочников; пустое ЗНАЧЕНИЕ очищает поле. Несколько --set\n"
           "  записываются вместе или не записываются вовсе.\n"
           "  --from-list СПИСОК берёт реквизиты головного учреждения из списка учреждений\n"
           "  (InfoScriptGenerate.xml), полученного после первого запуска: наименование, коды\n"
           "  и всё, что в списке есть; остальные реквизиты и все цифры сохраняются. Список\n"
           "  другого учреждения, чем то, чьи цифры хранит база данных, не принимается.\n"
           "  Поля:" + fields + "\n"
           "  Код завершения: 0 — выведено или изменено, 2 — ошибка (ничего не изменено).\n";
}

int DetailsCommand::run(Context& ctx, const Args& args) {
    std::vector<std::pair<details::Field, std::optional<std::string>>> changes;
    for (const std::string& assignment : args.values("--set")) {
        // Only the first '=' splits the assignment, so "NAME=a=b" sets NAME to "a=b". "NAME="
        // yields an empty value, which the help describes as clearing the field.
        const auto equals = assignment.find('=');
        if (equals == std::string::npos)
            throw Failure(FailureKind::Usage,
                          "параметру --set нужно значение ПОЛЕ=ЗНАЧЕНИЕ, а не «" + assignment + "»");
        // The part before '=' must match a known column name; otherwise the run stops with a usage
        // failure.
        const auto field = details::fieldOfColumn(assignment.substr(0, equals));
        if (!field) throw Failure(FailureKind::Usage, "нет поля «" + assignment.substr(0, equals) + "»");
        changes.emplace_back(*field, assignment.substr(equals + 1));
    }
    db::Database db = openDatabase(ctx, args);
    if (args.has("--from-list")) {
        const auto list = fromUtf8(args.value("--from-list"));
        // The replacement happens before the institution is selected and read, so the printout
        // below already shows the replaced details; the outcome and the list path form the printed
        // message.
        const auto done = startup::replaceHeadDetailsFromList(db, list, ctx.folder.institutionList());
        ctx.out << terminalText(startup::headFromListMessage(done, list)) << "\n";
    }
    const int id = selectedInstitution(args, db);
    // All --set changes go to saveDetails in one call; with no --set, nothing is written.
    if (!changes.empty()) details::saveDetails(db, id, changes);

    const auto d = details::readDetails(db, id);
    // A missing parent id prints as an empty value after the tab.
    ctx.out << "ID\t" << d.id << "\nPARENT_ID\t" << (d.parentId ? std::to_string(*d.parentId) : "") << "\n";
    for (const auto& f : details::fields()) {
        const auto& value = d[f.field];
        std::string shown = value.value_or("");
        // Date values are reformatted for display; an absent date stays empty.
        if (f.kind == details::Kind::Date && value) shown = formatDateRu(*value);
        ctx.out << f.column << '\t' << shown;
        // Appends the name of every region whose code equals the value; if none matches, nothing
        // is appended.
        if (value && f.kind == details::Kind::Region)
            for (const auto& r : details::listRegions(db))
                if (r.ter == *value) ctx.out << '\t' << r.name;
        // Type ids are compared as decimal text against the stored value, so "3" matches id 3.
        if (value && f.kind == details::Kind::InstitutionType)
            for (const auto& t : details::listInstitutionTypes(db))
                if (std::to_string(t.id) == *value) ctx.out << '\t' << t.name;
        ctx.out << '\n';
    }
    return kExitOk;
}

}  // namespace kmt3::cli
