/*
 * Implements the print command: it validates the type, the form of study and the output file,
 * opens the database, picks the institution, and loads the form description. It then renders the
 * printed form into pages and writes them in the one chosen format, reporting the page count. All
 * validation comes before the database is opened, so a wrong command line touches no database.
 */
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

// Maps the --type text to a document type. Matching is exact and case-sensitive, so "Report" is
// refused as a usage error that quotes the value given.
print::DocumentType documentType(const std::string& text) {
    if (text == "report") return print::DocumentType::Report;
    if (text == "summary") return print::DocumentType::Summary;
    if (text == "blank") return print::DocumentType::Blank;
    throw Failure(FailureKind::Usage, "параметру --type нужно значение report, summary или blank, а не «" + text + "»");
}

}  // namespace

std::vector<Syntax> PrintCommand::syntaxes() const {
    return {{.options = {databaseOption(),
                         institutionOption("учреждение (по умолчанию головное); свод складывает\n"
                                           "группу его головного учреждения"),
                         {"--type", "ВИД", "report (по умолчанию) — показатели учреждения, summary —\n"
                                           "свод головного учреждения с филиалами, blank — пустой бланк"},
                         {"--vo", "КОД", "форма обучения: 1 очная (по умолчанию), 3 очно-заочная,\n"
                                         "5 заочная, 7 экстернат, 0 данные учреждения без деления\n"
                                         "по формам обучения", true},
                         {"--no-title", "", "без титульного листа"},
                         {"--pdf", "ФАЙЛ", "форма в файл PDF"},
                         {"--rtf", "ФАЙЛ", "форма в файл RTF"},
                         {"--text", "ФАЙЛ", "форма в текстовый файл"},
                         {"--xlsx", "ФАЙЛ", "форма в книгу Excel: лист на страницу, заголовки\n"
                                            "объединены как на бумаге, показатели числами"}},
             .oneOf = {{"--pdf", "--rtf", "--text", "--xlsx"}}}};
}

std::string PrintCommand::description() const {
    return "  Строит печатную форму по шаблонам Report.fr3 (report, summary) или\n"
           "  Report_empty.fr3 (blank) из файлов программы и записывает её в файл.\n"
           "  Код завершения: 0 — записано, 2 — ошибка.\n";
}

int PrintCommand::run(Context& ctx, const Args& args) {
    const bool noTitle = args.has("--no-title");
    // --type defaults to report when it is absent.
    const print::DocumentType type = documentType(args.value("--type", "report"));
    const int vo = args.intValue("--vo", form::kVoFullTime);
    if (!form::isValidVo(vo)) throw Failure(FailureKind::Usage, "параметру --vo нужно значение 0, 1, 3, 5 или 7");
    const std::string pdf = args.value("--pdf");
    const std::string rtf = args.value("--rtf");
    const std::string text = args.value("--text");
    const std::string xlsx = args.value("--xlsx");
    // An output option given with an empty value, e.g. --pdf "", leaves all four strings empty and
    // is refused here.
    if (pdf.empty() && rtf.empty() && text.empty() && xlsx.empty())
        throw Failure(FailureKind::Usage, "имя файла не может быть пустым");
    db::Database db = openDatabase(ctx, args);
    const int institution = selectedInstitution(args, db);

    const auto description = form::FormDescription::load(db, form::kFormId);
    // The request carries the institution's parent (itself when it has none), the form of study
    // and whether to print the title page, all for the fixed form kFormId.
    const print::PrintRequest request{type, institution, parentOf(db, institution), vo, !noTitle, form::kFormId};
    const reports::RenderedReport report = front::renderPrintedForm(ctx.folder, db, description, request);

    // The path and the format are chosen in the same order (PDF, RTF, XLSX, then text), so they
    // always agree; text is the fallback when the other three are empty.
    const std::string& path = !pdf.empty() ? pdf : !rtf.empty() ? rtf : !xlsx.empty() ? xlsx : text;
    const reports::FileFormat format = !pdf.empty()    ? reports::FileFormat::Pdf
                                       : !rtf.empty()  ? reports::FileFormat::Rtf
                                       : !xlsx.empty() ? reports::FileFormat::Xlsx
                                                       : reports::FileFormat::Text;
    front::writeReportFile(report, format, fromUtf8(path));
    // The count is the rendered report's page count, e.g. "Записано out.pdf (3 страницы)".
    ctx.out << "Записано " << path << " ("
            << countOf(static_cast<long long>(report.pages.size()), "страница", "страницы", "страниц") << ")\n";
    return kExitOk;
}

}  // namespace kmt3::cli
