#include "cli/read_command.h"

#include "core/exchange/output_reader.h"
#include "core/platform/paths.h"

#include <map>
#include <ostream>

namespace kmt3::cli {

std::string ReadCommand::usage() const {
    return "Usage: kmt3-cli read ARCHIVE\n"
           "  Reads the output document of a branch's or a federal archive with the archive\n"
           "  password and lists its institutions, one a line: ID, PARENT_ID, NAME and the number\n"
           "  of rows, separated by tabs. For a federal archive also whether each institution's\n"
           "  Hash is the digest of its rows in the file (matches, differs, or empty).\n"
           "  Exit code: 0 read, 1 a Hash that differs, 2 an error (a file that cannot be read).\n";
}

int ReadCommand::run(Context& ctx, Args& args) {
    const auto positionals = args.positionals();
    if (positionals.size() != 1) throw UsageError("give the archive to read");
    const auto archive = fromUtf8(positionals.front());
    const std::string entry = exchange::outputEntryName(archive);
    const auto tables = exchange::readOutputArchive(archive, ctx.settings.archivePassword,
                                                    exchange::ReadMode::AnyOutputFile);
    std::map<int, int> rows;
    for (const auto& r : tables.MemTable_DATA_FROM_XML) ++rows[r.id];

    ctx.out << entry << ": " << (tables.federal ? "file for the federal body" : "file for the head institution")
            << ", " << tables.MemTable_OU_FROM_XML.size() << " institution(s), "
            << tables.MemTable_DATA_FROM_XML.size() << " row(s)\n";
    ctx.out << "ID\tPARENT_ID\tNAME\tROWS" << (tables.federal ? "\tHASH" : "") << "\n";
    bool differs = false;
    for (const auto& i : tables.MemTable_OU_FROM_XML) {
        ctx.out << (i.id ? std::to_string(*i.id) : "") << "\t" << (i.parentId ? std::to_string(*i.parentId) : "")
                << "\t" << i.name.value_or("") << "\t" << (i.id ? rows[*i.id] : 0);
        if (tables.federal) {
            const auto match = exchange::hashMatchesFile(tables, i);
            ctx.out << "\t" << (!match ? "empty" : *match ? "matches" : "differs");
            differs = differs || (match && !*match);
        }
        ctx.out << "\n";
    }
    return differs ? kExitFinding : kExitOk;
}

}  // namespace kmt3::cli
