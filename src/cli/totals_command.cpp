#include "cli/totals_command.h"

#include "cli/open_database.h"
#include "core/db/institutions.h"
#include "core/entry/totals_recomputation.h"
#include "core/form/codes.h"
#include "core/form/form_description.h"

#include <ostream>
#include <stdexcept>

namespace kmt3::cli {

std::string TotalsCommand::usage() const {
    return "Usage: kmt3-cli totals --institution ID --vo V [--db PATH]\n"
           "  Rebuilds the total rows of sections 2.1.1, 2.1.2, 2.1.3, 2.9 (and 2.8 for V = 1) from their\n"
           "  speciality rows, as the program does when a speciality grid is left, and prints what\n"
           "  was rebuilt. V is the form of study: 1, 3, 5, 7 (0 has no speciality rows).\n";
}

namespace {

std::string rowList(const std::vector<int>& rows) {
    std::string text = rows.size() == 1 ? "row " : "rows ";
    for (std::size_t i = 0; i < rows.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(rows[i]);
    return text;
}

std::string describe(const entry::RebuiltSection& s) {
    std::vector<std::string> parts;
    if (!s.summed.empty()) parts.push_back(rowList(s.summed) + " summed from speciality rows");
    if (!s.zeroed.empty()) parts.push_back(rowList(s.zeroed) + " re-created with zeros");
    if (!s.removed.empty()) parts.push_back(rowList(s.removed) + " removed (no speciality rows)");
    if (!s.gr14Rows.empty()) parts.push_back("GR14 of " + rowList(s.gr14Rows) + " = GR8 + GR6 of section 2.1.2");
    if (parts.empty()) return "nothing to rebuild";
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "; " : "") + parts[i];
    return text;
}

}  // namespace

int TotalsCommand::run(Context& ctx, Args& args) {
    if (!args.hasOption("--institution")) throw UsageError("--institution is required");
    if (!args.hasOption("--vo")) throw UsageError("--vo is required");
    const int institution = args.intOption("--institution", 0);
    const int vo = args.intOption("--vo", 0);
    if (!form::isValidVo(vo)) throw UsageError("--vo must be one of 0, 1, 3, 5, 7, not " + std::to_string(vo));
    db::Database db = openDatabase(ctx, args);
    if (!args.positionals().empty()) throw UsageError("totals takes no arguments");
    if (!db::institutionExists(db, institution))
        throw std::runtime_error("no institution with id " + std::to_string(institution));

    const auto summary = entry::updateDataR(db, institution, vo);
    const auto description = form::FormDescription::load(db, form::kFormId);
    ctx.out << "Totals of institution " << institution << ", form of study " << vo << ":\n";
    if (summary.sections.empty()) ctx.out << "  nothing to recompute: form of study 0 has no speciality rows\n";
    for (const auto& s : summary.sections)
        ctx.out << "  section " << description.sectionNumber(s.section) << ": " << describe(s) << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
