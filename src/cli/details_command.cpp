#include "cli/details_command.h"

#include "cli/open_database.h"
#include "cli/selected_institution.h"
#include "core/details/institution_details.h"
#include "core/details/reference_lists.h"
#include "core/platform/date_text.h"

#include <ostream>
#include <utility>
#include <vector>

namespace kmt3::cli {

std::string DetailsCommand::usage() const {
    std::string fields;
    for (const auto& f : details::fields()) fields += " " + std::string(f.column);
    return "Usage: kmt3-cli details [--institution ID] [--set FIELD=VALUE ...] [--db PATH]\n"
           "  Prints the details of the institution (default: the head institution), one field a\n"
           "  line: the column, its value and, for TER and TYPE_OU, the name from the list.\n"
           "  --set FIELD=VALUE  changes a field, as the details window does: the name cannot be\n"
           "                     empty, a text no longer than its column, OKPO digits and blanks,\n"
           "                     telephones digits, blanks, brackets and dashes, Data as dd.MM.yyyy,\n"
           "                     TER and TYPE_OU codes of their lists; an empty VALUE empties the\n"
           "                     field. Several --set are written together or not at all.\n"
           "  Fields:" + fields + "\n"
           "  Exit code: 0 printed or changed, 2 an error (nothing changed).\n";
}

int DetailsCommand::run(Context& ctx, Args& args) {
    std::vector<std::pair<details::Field, std::optional<std::string>>> changes;
    while (args.hasOption("--set")) {
        const std::string assignment = args.option("--set");
        const auto equals = assignment.find('=');
        if (equals == std::string::npos) throw UsageError("--set takes FIELD=VALUE, not '" + assignment + "'");
        const auto field = details::fieldOfColumn(assignment.substr(0, equals));
        if (!field) throw UsageError("no field " + assignment.substr(0, equals));
        changes.emplace_back(*field, assignment.substr(equals + 1));
    }
    db::Database db = openDatabase(ctx, args);
    const int id = selectedInstitution(args, db);
    if (!args.positionals().empty()) throw UsageError("details takes no arguments");
    if (!changes.empty()) details::saveDetails(db, id, changes);

    const auto d = details::readDetails(db, id);
    ctx.out << "ID\t" << d.id << "\nPARENT_ID\t" << (d.parentId ? std::to_string(*d.parentId) : "") << "\n";
    for (const auto& f : details::fields()) {
        const auto& value = d[f.field];
        std::string shown = value.value_or("");
        if (f.kind == details::Kind::Date && value) shown = formatDateRu(*value);
        ctx.out << f.column << '\t' << shown;
        if (value && f.kind == details::Kind::Region)
            for (const auto& r : details::listRegions(db))
                if (r.ter == *value) ctx.out << '\t' << r.name;
        if (value && f.kind == details::Kind::InstitutionType)
            for (const auto& t : details::listInstitutionTypes(db))
                if (std::to_string(t.id) == *value) ctx.out << '\t' << t.name;
        ctx.out << '\n';
    }
    return kExitOk;
}

}  // namespace kmt3::cli
