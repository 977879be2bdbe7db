#include "cli/diff_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/entry/dictionary.h"
#include "core/exchange/file_changes.h"
#include "core/form/form_description.h"
#include "core/platform/number_text.h"
#include "core/platform/paths.h"

#include <map>
#include <ostream>

namespace kmt3::cli {

namespace {

std::string valueText(const std::optional<double>& v) { return v ? formatValue(*v) : std::string(); }

std::string twoDigits(int row) { return (row >= 0 && row < 10 ? "0" : "") + std::to_string(row); }

}  // namespace

std::string DiffCommand::usage() const {
    return "Usage: kmt3-cli diff [--db PATH] [--institution ID] [ARCHIVE]\n"
           "  Compares the institution's figures (default: the head institution, in a branch's\n"
           "  database its only institution) with an output archive (default: the newest\n"
           "  archive in Outputdata, SubmitData and SendData) and lists every cell whose figure\n"
           "  differs, one a line: form of study (VO), section, row, speciality (code and name,\n"
           "  empty for a total row), column, the value in the file and the value now, separated\n"
           "  by tabs; a value that is not there is empty.\n"
           "  Exit code: 0 nothing changed, 1 figures changed, 2 an error or the institution is\n"
           "  not in the file.\n";
}

int DiffCommand::run(Context& ctx, Args& args) {
    db::Database db = openDatabase(ctx, args);
    const int institution = selectedInstitution(args, db);
    const auto positionals = args.positionals();
    if (positionals.size() > 1) throw UsageError("give one archive");
    std::filesystem::path archive;
    if (!positionals.empty()) {
        archive = fromUtf8(positionals.front());
    } else if (const auto last = exchange::lastOutputArchive(ctx.folder)) {
        archive = *last;
        ctx.err << "Сравнение с файлом " << toUtf8(archive) << "\n";
    } else {
        ctx.err << terminalText(exchange::noOutputArchiveMessage().text) << "\n";
        return kExitError;
    }

    const auto result = exchange::compareWithOutputArchive(db, institution, archive, ctx.settings.archivePassword);
    if (!result.institutionInFile) {
        ctx.err << terminalText(exchange::notInFileMessage(archive).text) << "\n";
        return kExitError;
    }
    if (result.changes.empty()) {
        ctx.err << terminalText(exchange::unchangedMessage(archive).text) << "\n";
        return kExitOk;
    }
    const auto description = form::FormDescription::load(db, form::kFormId);
    std::map<int, std::string> entries;
    for (const auto& c : result.changes) {
        if (c.dicVal != 0 && !entries.count(c.dicVal)) entries[c.dicVal] = entry::entryText(db, c.dicVal);
        const std::string section = description.sectionNumber(c.section);
        ctx.out << c.vo << '\t' << (section.empty() ? std::to_string(c.section) : section) << '\t' << twoDigits(c.row)
                << '\t' << (c.dicVal != 0 ? entries[c.dicVal] : std::string()) << '\t' << c.column << '\t'
                << valueText(c.inFile) << '\t' << valueText(c.now) << '\n';
    }
    return kExitFinding;
}

}  // namespace kmt3::cli
