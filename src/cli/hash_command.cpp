#include "cli/hash_command.h"

#include "cli/open_database.h"
#include "cli/selected_institution.h"
#include "core/print/printed_form.h"

#include <ostream>

namespace kmt3::cli {

std::string HashCommand::usage() const {
    return "Usage: kmt3-cli hash [--db PATH] [--institution ID] [--summary]\n"
           "  Prints the MD5 of the institution's digest text (default: the head institution, in\n"
           "  a branch's database its only institution), as the output file's Hash and the\n"
           "  printed form carry it.\n"
           "  --summary  the digest of a head institution with its branches, summed row by row\n";
}

int HashCommand::run(Context& ctx, Args& args) {
    const bool summary = args.flag("--summary");
    const db::Database db = openDatabase(ctx, args);
    const int institution = selectedInstitution(args, db);
    if (!args.positionals().empty()) throw UsageError("hash takes no arguments");
    // The digest the printed document carries: a summary's is that of the
    // head's group, whichever of its institutions is given.
    print::PrintRequest request;
    request.type = summary ? print::DocumentType::Summary : print::DocumentType::Report;
    request.institution = institution;
    request.head = parentOf(db, institution);
    ctx.out << print::documentDigest(db, request) << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
