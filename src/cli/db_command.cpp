/*
 * Handles the database sub-commands create, info and import, and run dispatches on the word
 * Args::parse accepted. create builds a new head or branch database from an SQL description in a
 * data folder taken from --data, KMT3_DATA or the program's data folder. info loads the form
 * description, dictionary sizes, regions and institutions, and prints them as text or as JSON
 * written by hand. import loads the institution list only into a database that has no institutions
 * yet; it exits 1 when refused and 2 when the list cannot be loaded.
 */
#include "cli/db_command.h"

#include "cli/json.h"
#include "cli/open_database.h"
#include "core/db/database_type.h"
#include "core/db/db_builder.h"
#include "core/db/institutions.h"
#include "core/details/reference_lists.h"
#include "core/entry/dictionary.h"
#include "core/form/codes.h"
#include "core/form/fields.h"
#include "core/form/form_description.h"
#include "core/platform/paths.h"
#include "core/platform/private_files.h"
#include "core/platform/system_messages.h"
#include "core/startup/institution_import.h"
#include "core/startup/startup.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> DbCommand::syntaxes() const {
    // create takes no --db, because its ФАЙЛ argument names the new file. import's СПИСОК is
    // marked optional by the third field.
    return {
        {.word = "create",
         .summary = "новая база данных по описанию на SQL из папки ПАПКА/sql (по умолчанию из\n"
                    "файлов программы или из KMT3_DATA); база головного учреждения, если не\n"
                    "указан --branch; недостающая папка создаётся",
         .options = {{"--branch", "", "база данных филиала"},
                     {"--data", "ПАПКА", "папка с описанием базы данных (в ней sql/)"}},
         .arguments = {{"ФАЙЛ", "файл новой базы данных"}}},
        {.word = "info",
         .summary = "описание формы (разделы, строки, графы, закрытые ячейки), справочники и\n"
                    "учреждения",
         .options = {databaseOption(), {"--json", "", "описание в виде JSON"}}},
        {.word = "import",
         .summary = "загрузка списка учреждений (по умолчанию InfoScriptGenerate.xml из файлов\n"
                    "программы) в базу данных, где учреждений ещё нет",
         .options = {databaseOption()},
         .arguments = {{"СПИСОК", "файл списка учреждений", true}}},
    };
}

std::string DbCommand::description() const {
    return "  Создаёт базу данных, описывает её или загружает в неё список учреждений.\n"
           "  Код завершения: 0 — сделано, 1 — в базе данных уже есть учреждения (import),\n"
           "  2 — ошибка.\n";
}

namespace {

int create(Context& ctx, const Args& args) {
    const bool branch = args.has("--branch");
    std::string data = args.value("--data");
    // The data folder is chosen by priority: --data, then KMT3_DATA when it is set and not empty,
    // then the folder in the context.
    if (data.empty()) {
        const char* env = std::getenv("KMT3_DATA");
        data = env != nullptr && *env != '\0' ? env : ctx.dataDir;
    }
    // pos[0] exists, because ФАЙЛ is required and parse has refused any call without it.
    const auto& pos = args.arguments();
    // A new working folder is made with its database, its user's alone.
    if (const auto parent = fromUtf8(pos[0]).parent_path(); !parent.empty()) createPrivateFolders(parent);
    db::createDatabase(fromUtf8(pos[0]), ctx.settings.databasePassword, fromUtf8(data),
                       branch ? db::DatabaseType::Branch : db::DatabaseType::Head);
    ctx.out << "Создана база данных " << (branch ? "филиала" : "головного учреждения") << " " << pos[0] << "\n";
    return kExitOk;
}

// One dictionary query together with the number of records it loaded.
struct DictionaryCount {
    const char* query;
    std::int64_t count;
};

int info(Context& ctx, const Args& args) {
    const bool json = args.has("--json");
    db::Database db = openDatabase(ctx, args);
    const auto form = form::FormDescription::load(db, form::kFormId);
    // 1 for a branch database and 0 for a head one; it is printed as type_db in JSON and selects
    // the wording in text.
    const int type = db::databaseType(db) == db::DatabaseType::Branch ? 1 : 0;

    std::vector<DictionaryCount> dictionaries;
    // Each dictionary is loaded in full only to count its records.
    for (const char* q : {"Q_DIC_FGOS", "Q_DIC_OKSO", "Q_Republic_Str_2", "Q_Republic_Str_4", "Q_Republic_Str_5"})
        dictionaries.push_back({q, static_cast<std::int64_t>(entry::loadDictionary(db, q).size())});
    const auto regions = details::listRegions(db).size();
    const auto institutions = db::listInstitutions(db);
    const std::string& okud = form.okud();
    const int year = form.year();

    // Field names of the Value columns only, in the order the form gives them.
    auto valueColumns = [](const std::vector<form::FormColumn>& cols) {
        std::vector<std::string> fields;
        for (const auto& c : cols)
            if (c.type == form::ColumnType::Value) fields.push_back(c.field);
        return fields;
    };
    // Counts the rows of one section in one part, so a section's main rows and appendix rows are
    // counted separately.
    auto rowCount = [&](int section, form::RowPart part) {
        int n = 0;
        for (const auto& r : form.rows(section))
            if (r.part == part) ++n;
        return n;
    };

    // The JSON is written by hand: strings go through jsonString, numbers are written as they are,
    // and a `first` flag for each list puts commas only between items, giving
    // {"type_db":0,"form":{...},"sections":[...],"dictionaries":{...},"regions":N,"institutions":[...]}.
    if (json) {
        auto& o = ctx.out;
        o << "{\"type_db\":" << type << ",\"form\":{\"id\":" << form::kFormId << ",\"okud\":" << jsonString(okud)
          << ",\"year\":" << year << "},\"sections\":[";
        bool first = true;
        for (const auto& s : form.sections()) {
            // A section's "number" is its short name, and its "type" is the numeric value of its
            // type.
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
        // Only the number of regions is printed; institutions follow as id, parent_id and name.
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

    // Text mode prints one tab-separated line per section, then the dictionaries with Russian
    // counts, then the institutions.
    auto& o = ctx.out;
    o << "База данных: " << toUtf8(db.path()) << " (" << (type == 1 ? "филиала" : "головного учреждения") << ")\n";
    o << "Форма " << form::kFormId << ": ОКУД " << okud << ", " << year << " год\n\n";
    o << "Разделы: " << form.sections().size() << "\n";
    for (const auto& s : form.sections()) {
        const auto cols = valueColumns(form.columns(s.id));
        o << "  " << s.id << "\t" << s.nameShort << "\t" << (s.designed() ? "своя страница" : "по описанию")
          << "\tстрок " << rowCount(s.id, form::RowPart::Main);
        if (s.appendix) o << " + приложение " << rowCount(s.id, form::RowPart::Appendix);
        o << "\tграф " << cols.size();
        // The first and last value field, joined by an ellipsis, when the section has any.
        if (!cols.empty()) o << " (" << cols.front() << "…" << cols.back() << ")";
        o << "\tзакрытых ячеек " << form.readOnlyCells(s.id).size() << "\t" << s.heading() << "\n";
    }
    for (const auto& p : form.problems()) o << "  ошибка описания: " << p << "\n";
    o << "\nСправочники:\n";
    // countOf gives the noun its form: 3 records print as "3 записи" and 5 as "5 записей".
    for (const auto& d : dictionaries) o << "  " << d.query << "\t" << countOf(d.count, "запись", "записи", "записей") << "\n";
    o << "  T_REGION\t" << countOf(static_cast<long long>(regions), "запись", "записи", "записей") << "\n";
    o << "\nУчреждения:\n";
    for (const auto& i : institutions)
        o << "  " << i.id << "\t" << (i.isHead() ? "головное" : "филиал") << "\t" << i.name << "\n";
    // An empty list is reported rather than left blank.
    if (institutions.empty())
        o << "  (пока нет: первый запуск загрузит их из списка или спросит наименование филиала)\n";
    return kExitOk;
}

int import(Context& ctx, const Args& args) {
    db::Database db = openDatabase(ctx, args);
    const auto& pos = args.arguments();
    // Without СПИСОК, the program folder's institution list is used.
    const auto file = pos.empty() ? ctx.folder.institutionList() : fromUtf8(pos[0]);
    // A database that already has institutions is refused with exit 1 before the file is read.
    if (!startup::isFirstRun(db)) {
        ctx.err << "В базе данных уже есть учреждения; список не загружен.\n";
        return kExitFinding;
    }
    // A list that cannot be loaded is an error, exit 2.
    if (!startup::importInstitutionFromXml(db, file)) {
        ctx.err << startup::kNoInstitutionListMessage << "\n";
        return kExitError;
    }
    // The count is read back from the database after the load.
    ctx.out << "Загружено учреждений: " << db::institutionCount(db) << " из " << quotedPath(file) << "\n";
    return kExitOk;
}

}  // namespace

// Args::parse accepts only the three words, so any word that is neither create nor info is import.
int DbCommand::run(Context& ctx, const Args& args) {
    if (args.word() == "create") return create(ctx, args);
    if (args.word() == "info") return info(ctx, args);
    return import(ctx, args);
}

}  // namespace kmt3::cli
