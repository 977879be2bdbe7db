#include "cli/read_command.h"

#include "core/exchange/output_reader.h"
#include "core/platform/paths.h"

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
    // Looked through as a stream: one institution's rows at a time.
    const auto summary = exchange::summarizeOutputArchive(archive, ctx.settings.archivePassword);

    ctx.out << summary.entry << ": " << (summary.federal ? "file for the federal body" : "file for the head institution")
            << ", " << summary.institutions.size() << " institution(s), " << summary.rows << " row(s)\n";
    ctx.out << "ID\tPARENT_ID\tNAME\tROWS" << (summary.federal ? "\tHASH" : "") << "\n";
    bool differs = false;
    for (const auto& s : summary.institutions) {
        const auto& i = s.institution;
        ctx.out << (i.id ? std::to_string(*i.id) : "") << "\t" << (i.parentId ? std::to_string(*i.parentId) : "")
                << "\t" << i.name.value_or("") << "\t" << s.rows;
        if (summary.federal) {
            ctx.out << "\t" << (!s.hashMatches ? "empty" : *s.hashMatches ? "matches" : "differs");
            differs = differs || (s.hashMatches && !*s.hashMatches);
        }
        ctx.out << "\n";
    }
    return differs ? kExitFinding : kExitOk;
}

}  // namespace kmt3::cli
