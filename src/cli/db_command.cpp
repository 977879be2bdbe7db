#include "cli/db_command.h"

#include "cli/json.h"
#include "cli/open_database.h"
#include "core/db/db_builder.h"
#include "core/db/institution_import.h"
#include "core/db/institutions.h"
#include "core/details/reference_lists.h"
#include "core/entry/dictionary.h"
#include "core/db/startup.h"
#include "core/form/codes.h"
#include "core/form/fields.h"
#include "core/form/form_description.h"
#include "core/platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace kmt3::cli {

std::string DbCommand::usage() const {
    return "Usage:\n"
           "  kmt3-cli db create [--branch] [--data DIR] PATH\n"
           "      build a new database from the SQL under DIR/sql (default: the project's data folder,\n"
           "      or KMT3_DATA); a head institution's database unless --branch\n"
           "  kmt3-cli db info [--db PATH] [--json]\n"
           "      the form description (sections, rows, columns, locked cells), dictionaries and institutions\n"
           "  kmt3-cli db import [--db PATH] [FILE]\n"
           "      import the institution list (default: InfoScriptGenerate.xml of the program folder)\n"
           "      into a database that has no institution yet\n";
}

namespace {

int create(Context& ctx, Args& args) {
    const bool branch = args.flag("--branch");
    std::string data = args.option("--data");
    if (data.empty()) {
        const char* env = std::getenv("KMT3_DATA");
        data = env != nullptr && *env != '\0' ? env : ctx.dataDir;
    }
    const auto pos = args.positionals();
    if (pos.size() != 1) throw UsageError("db create needs the path of the new database");
    // A new working folder is made with its database.
    if (const auto parent = fromUtf8(pos[0]).parent_path(); !parent.empty()) std::filesystem::create_directories(parent);
    db::createDatabase(fromUtf8(pos[0]), ctx.settings.databasePassword, fromUtf8(data),
                       branch ? db::DatabaseType::Branch : db::DatabaseType::Head);
    ctx.out << "Created " << pos[0] << " (" << (branch ? "branch" : "head institution") << " database)\n";
    return kExitOk;
}

struct DictionaryCount {
    const char* query;
    std::int64_t count;
};

int info(Context& ctx, Args& args) {
    const bool json = args.flag("--json");
    db::Database db = openDatabase(ctx, args);
    if (!args.positionals().empty()) throw UsageError("db info takes no arguments");
    const auto form = form::FormDescription::load(db, form::kFormId);
    const int type = db::databaseType(db) == db::DatabaseType::Branch ? 1 : 0;

    std::vector<DictionaryCount> dictionaries;
    for (const char* q : {"Q_DIC_FGOS", "Q_DIC_OKSO", "Q_Republic_Str_2", "Q_Republic_Str_4", "Q_Republic_Str_5"})
        dictionaries.push_back({q, static_cast<std::int64_t>(entry::loadDictionary(db, q).size())});
    const auto regions = details::listRegions(db).size();
    const auto institutions = db::listInstitutions(db);
    const std::string& okud = form.okud();
    const int year = form.year();

    auto valueColumns = [](const std::vector<form::FormColumn>& cols) {
        std::vector<std::string> fields;
        for (const auto& c : cols)
            if (c.type == form::ColumnType::Value) fields.push_back(c.field);
        return fields;
    };
    auto rowCount = [&](int section, form::RowPart part) {
        int n = 0;
        for (const auto& r : form.rows(section))
            if (r.part == part) ++n;
        return n;
    };

    if (json) {
        auto& o = ctx.out;
        o << "{\"type_db\":" << type << ",\"form\":{\"id\":" << form::kFormId << ",\"okud\":" << jsonString(okud)
          << ",\"year\":" << year << "},\"sections\":[";
        bool first = true;
        for (const auto& s : form.sections()) {
            o << (first ? "" : ",") << "{\"id\":" << s.id << ",\"number\":" << jsonString(s.nameShort)
              << ",\"type\":" << static_cast<int>(s.type) << ",\"name\":" << jsonString(s.name)
              << ",\"heading\":" << jsonString(s.heading()) << ",\"rows\":" << rowCount(s.id, form::RowPart::Main)
              << ",\"appendix_rows\":" << rowCount(s.id, form::RowPart::Appendix) << ",\"columns\":[";
            bool f2 = true;
            for (const auto& f : valueColumns(form.columns(s.id))) {
                o << (f2 ? "" : ",") << jsonString(f);
                f2 = false;
            }
            o << "],\"read_only_cells\":" << form.readOnlyCells(s.id).size()
              << ",\"appendix\":" << (s.appendix ? "true" : "false") << "}";
            first = false;
        }
        o << "],\"dictionaries\":{";
        first = true;
        for (const auto& d : dictionaries) {
            o << (first ? "" : ",") << jsonString(d.query) << ":" << d.count;
            first = false;
        }
        o << "},\"regions\":" << regions << ",\"institutions\":[";
        first = true;
        for (const auto& i : institutions) {
            o << (first ? "" : ",") << "{\"id\":" << i.id << ",\"parent_id\":" << i.parentId
              << ",\"name\":" << jsonString(i.name) << "}";
            first = false;
        }
        o << "]}\n";
        return kExitOk;
    }

    auto& o = ctx.out;
    o << "Database: " << toUtf8(db.path()) << " (" << (type == 1 ? "branch" : "head institution") << ")\n";
    o << "Form " << form::kFormId << ": OKUD " << okud << ", year " << year << "\n\n";
    o << "Sections: " << form.sections().size() << "\n";
    for (const auto& s : form.sections()) {
        const auto cols = valueColumns(form.columns(s.id));
        o << "  " << s.id << "\t" << s.nameShort << "\t" << (s.designed() ? "designed" : "built")
          << "\trows " << rowCount(s.id, form::RowPart::Main);
        if (s.appendix) o << " + appendix " << rowCount(s.id, form::RowPart::Appendix);
        o << "\tcolumns " << cols.size();
        if (!cols.empty()) o << " (" << cols.front() << "…" << cols.back() << ")";
        o << "\tlocked cells " << form.readOnlyCells(s.id).size() << "\t" << s.heading() << "\n";
    }
    for (const auto& p : form.problems()) o << "  problem: " << p << "\n";
    o << "\nDictionaries:\n";
    for (const auto& d : dictionaries) o << "  " << d.query << "\t" << d.count << " entries\n";
    o << "  T_REGION\t" << regions << " entries\n";
    o << "\nInstitutions:\n";
    for (const auto& i : institutions) o << "  " << i.id << "\t" << (i.isHead() ? "head" : "branch") << "\t" << i.name << "\n";
    if (institutions.empty()) o << "  (none yet: the first start imports them or asks for the branch's name)\n";
    return kExitOk;
}

int import(Context& ctx, Args& args) {
    db::Database db = openDatabase(ctx, args);
    const auto pos = args.positionals();
    if (pos.size() > 1) throw UsageError("db import takes at most one file");
    const auto file = pos.empty() ? ctx.folder.institutionList() : fromUtf8(pos[0]);
    if (!db::isFirstRun(db)) {
        ctx.err << "The database already has institutions; nothing imported.\n";
        return kExitFinding;
    }
    if (!db::importInstitutionFromXml(db, file)) {
        ctx.err << db::kNoInstitutionListMessage << "\n";
        return kExitError;
    }
    ctx.out << "Imported " << db::institutionCount(db) << " institution(s) from "
            << toUtf8(file) << "\n";
    return kExitOk;
}

}  // namespace

int DbCommand::run(Context& ctx, Args& args) {
    const std::string sub = args.takeWord();
    if (sub == "create") return create(ctx, args);
    if (sub == "info") return info(ctx, args);
    if (sub == "import") return import(ctx, args);
    if (sub.empty()) throw UsageError("db needs a sub-command");
    throw UsageError("unknown sub-command '" + sub + "'");
}

}  // namespace kmt3::cli
