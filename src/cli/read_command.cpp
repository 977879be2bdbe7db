#include "cli/read_command.h"

#include "core/exchange/output_reader.h"
#include "core/platform/paths.h"

#include <map>
#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> ReadCommand::syntaxes() const {
    return {{.arguments = {{"АРХИВ", "файл филиала или итоговый файл"}}}};
}

std::string ReadCommand::description() const {
    return "  Читает выходной документ файла филиала или итогового файла с паролем архивов и\n"
           "  выводит его учреждения, по одному в строке: ID, PARENT_ID, NAME и число строк через\n"
           "  табуляцию. Для итогового файла ещё и то, совпадает ли Hash каждого учреждения с\n"
           "  контрольной суммой его строк в файле (совпадает, отличается или пусто).\n"
           "  Код завершения: 0 — прочитано, 1 — Hash отличается, 2 — ошибка (файл не читается).\n";
}

int ReadCommand::run(Context& ctx, const Args& args) {
    const auto archive = fromUtf8(args.arguments().front());
    const std::string entry = exchange::outputEntryName(archive);
    const auto tables = exchange::readOutputArchive(archive, ctx.settings.archivePassword,
                                                    exchange::ReadMode::AnyOutputFile);
    std::map<int, int> rows;
    for (const auto& r : tables.MemTable_DATA_FROM_XML) ++rows[r.id];

    ctx.out << entry << ": " << (tables.federal ? "итоговый файл для федерального органа" : "файл для головного учреждения")
            << ", " << countOf(static_cast<long long>(tables.MemTable_OU_FROM_XML.size()), "учреждение", "учреждения",
                               "учреждений")
            << ", " << countOf(static_cast<long long>(tables.MemTable_DATA_FROM_XML.size()), "строка", "строки", "строк")
            << "\n";
    ctx.out << "ID\tPARENT_ID\tNAME\tСТРОК" << (tables.federal ? "\tHASH" : "") << "\n";
    bool differs = false;
    for (const auto& i : tables.MemTable_OU_FROM_XML) {
        ctx.out << (i.id ? std::to_string(*i.id) : "") << "\t" << (i.parentId ? std::to_string(*i.parentId) : "")
                << "\t" << i.name.value_or("") << "\t" << (i.id ? rows[*i.id] : 0);
        if (tables.federal) {
            const auto match = exchange::hashMatchesFile(tables, i);
            ctx.out << "\t" << (!match ? "пусто" : *match ? "совпадает" : "отличается");
            differs = differs || (match && !*match);
        }
        ctx.out << "\n";
    }
    return differs ? kExitFinding : kExitOk;
}

}  // namespace kmt3::cli
