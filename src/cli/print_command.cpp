#include "cli/print_command.h"

#include "cli/open_database.h"
#include "cli/selected_institution.h"
#include "core/form/codes.h"
#include "core/form/form_description.h"
#include "core/print/printed_form.h"
#include "core/platform/paths.h"
#include "front/printed_form_report.h"
#include "front/report_file.h"

#include <ostream>

namespace kmt3::cli {

namespace {

print::DocumentType documentType(const std::string& text) {
    if (text == "report") return print::DocumentType::Report;
    if (text == "summary") return print::DocumentType::Summary;
    if (text == "blank") return print::DocumentType::Blank;
    throw UsageError("--type is report, summary or blank, not '" + text + "'");
}

}  // namespace

std::string PrintCommand::usage() const {
    return "Usage: kmt3-cli print [--db PATH] [--institution ID] [--type report|summary|blank] [--vo CODE]\n"
           "                      [--no-title] (--pdf FILE | --rtf FILE | --text FILE | --xlsx FILE)\n"
           "  Lays out the printed form from the templates Report.fr3 (report, summary) or\n"
           "  Report_empty.fr3 (blank) of the program folder and writes it to the file.\n"
           "  --institution ID  the institution (default: the head institution); the summary\n"
           "                    adds up the group of its head institution\n"
           "  --type            report (default): the institution's figures; summary: the head\n"
           "                    institution with its branches; blank: the empty form\n"
           "  --vo CODE         form of study: 1 full-time (default), 3 evening, 5 extramural,\n"
           "                    7 external, 0 the institution's data not split by form of study\n"
           "  --no-title        without the title page\n"
           "  --xlsx FILE       an Excel workbook: a sheet a page, titles merged as on paper,\n"
           "                    figures as numbers\n";
}

int PrintCommand::run(Context& ctx, Args& args) {
    const bool noTitle = args.flag("--no-title");
    const print::DocumentType type = documentType(args.option("--type", "report"));
    const int vo = args.intOption("--vo", form::kVoFullTime);
    if (!form::isValidVo(vo)) throw UsageError("--vo is 0, 1, 3, 5 or 7");
    const std::string pdf = args.option("--pdf");
    const std::string rtf = args.option("--rtf");
    const std::string text = args.option("--text");
    const std::string xlsx = args.option("--xlsx");
    if (static_cast<int>(!pdf.empty()) + static_cast<int>(!rtf.empty()) + static_cast<int>(!text.empty()) +
            static_cast<int>(!xlsx.empty()) !=
        1)
        throw UsageError("give one of --pdf FILE, --rtf FILE, --text FILE, --xlsx FILE");
    db::Database db = openDatabase(ctx, args);
    const int institution = selectedInstitution(args, db);
    if (!args.positionals().empty()) throw UsageError("print takes no arguments");

    const auto description = form::FormDescription::load(db, form::kFormId);
    const print::PrintRequest request{type, institution, parentOf(db, institution), vo, !noTitle, form::kFormId};
    const reports::RenderedReport report = front::renderPrintedForm(ctx.folder, db, description, request);

    const std::string& path = !pdf.empty() ? pdf : !rtf.empty() ? rtf : !xlsx.empty() ? xlsx : text;
    const reports::FileFormat format = !pdf.empty()    ? reports::FileFormat::Pdf
                                       : !rtf.empty()  ? reports::FileFormat::Rtf
                                       : !xlsx.empty() ? reports::FileFormat::Xlsx
                                                       : reports::FileFormat::Text;
    std::string error;
    if (!front::writeReportFile(report, format, fromUtf8(path), &error)) {
        ctx.err << "kmt3-cli print: " << error << "\n";
        return kExitError;
    }
    ctx.out << "Written " << path << " (" << report.pages.size() << " pages)\n";
    return kExitOk;
}

}  // namespace kmt3::cli
