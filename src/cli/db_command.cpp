#include "cli/db_command.h"

#include "cli/json.h"
#include "cli/open_database.h"
#include "core/db/db_builder.h"
#include "core/db/institution_import.h"
#include "core/db/startup.h"
#include "core/form/codes.h"
#include "core/form/fields.h"
#include "core/form/form_description.h"
#include "core/platform/paths.h"

#include <cstdlib>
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
    const int type = db::databaseType(db);

    std::string okud;
    std::int64_t year = 0;
    {
        auto st = db.prepare("SELECT OKUD, YEAR FROM T_Forms WHERE ID = ?1");
        st.bind(1, form::kFormId);
        if (st.step()) {
            okud = st.getText(0);
            year = st.getInt64(1);
        }
    }
    std::vector<DictionaryCount> dictionaries;
    for (const char* q : {"Q_DIC_FGOS", "Q_DIC_OKSO", "Q_Republic_Str_2", "Q_Republic_Str_4", "Q_Republic_Str_5"})
        dictionaries.push_back({q, db.scalarInt(std::string("SELECT count(*) FROM ") + q, 0)});
    const auto regions = db.scalarInt("SELECT count(*) FROM T_REGION", 0);

    auto valueColumns = [](const std::vector<form::FormColumn>& cols) {
        std::vector<std::string> fields;
        for (const auto& c : cols)
            if (c.typeCol == 2) fields.push_back(c.field);
        return fields;
    };
    auto rowCount = [&](int section, int sectionType) {
        int n = 0;
        for (const auto& r : form.rows(section))
            if (r.sectionType == sectionType) ++n;
        return n;
    };

    if (json) {
        auto& o = ctx.out;
        o << "{\"type_db\":" << type << ",\"form\":{\"id\":" << form::kFormId << ",\"okud\":" << jsonString(okud)
          << ",\"year\":" << year << "},\"sections\":[";
        bool first = true;
        for (const auto& s : form.sections()) {
            o << (first ? "" : ",") << "{\"id\":" << s.id << ",\"number\":" << jsonString(form::sectionNumber(s.id))
              << ",\"type\":" << s.type << ",\"name\":" << jsonString(s.name)
              << ",\"heading\":" << jsonString(s.heading()) << ",\"rows\":" << rowCount(s.id, 1)
              << ",\"appendix_rows\":" << rowCount(s.id, 2) << ",\"columns\":[";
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
        auto st = db.prepare("SELECT ID, PARENT_ID, NAME FROM Q_INSTITUTION");
        first = true;
        while (st.step()) {
            o << (first ? "" : ",") << "{\"id\":" << st.getInt64(0) << ",\"parent_id\":" << st.getInt64(1)
              << ",\"name\":" << jsonString(st.getText(2)) << "}";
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
        o << "  " << s.id << "\t" << form::sectionNumber(s.id) << "\t" << (s.type == 2 ? "built" : "fixed")
          << "\trows " << rowCount(s.id, 1);
        if (s.appendix) o << " + appendix " << rowCount(s.id, 2);
        o << "\tcolumns " << cols.size();
        if (!cols.empty()) o << " (" << cols.front() << "…" << cols.back() << ")";
        o << "\tlocked cells " << form.readOnlyCells(s.id).size() << "\t" << s.heading() << "\n";
    }
    for (const auto& p : form.problems()) o << "  problem: " << p << "\n";
    o << "\nDictionaries:\n";
    for (const auto& d : dictionaries) o << "  " << d.query << "\t" << d.count << " entries\n";
    o << "  T_REGION\t" << regions << " entries\n";
    o << "\nInstitutions:\n";
    auto st = db.prepare("SELECT ID, PARENT_ID, NAME FROM Q_INSTITUTION");
    int n = 0;
    while (st.step()) {
        o << "  " << st.getInt64(0) << "\t" << (st.getInt64(0) == st.getInt64(1) ? "head" : "branch") << "\t"
          << st.getText(2) << "\n";
        ++n;
    }
    if (n == 0) o << "  (none yet: the first start imports them or asks for the branch's name)\n";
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
    ctx.out << "Imported " << db.scalarInt("SELECT count(*) FROM T_INSTITUTION", 0) << " institution(s) from "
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
