/*
 * Implements the read command: it loads the form's shape from the database and summarizes the
 * output archive against it, using the archive password. It prints a header line, a column line
 * and one line per institution. For a final file a hash column is added, and any institution whose
 * hash differs gives the finding exit code.
 */
#include "cli/read_command.h"

#include "cli/open_database.h"
#include "core/exchange/form_shape.h"
#include "core/exchange/file_digest.h"
#include "core/exchange/output_reader.h"
#include "core/platform/paths.h"
#include "core/platform/utf8_text.h"

#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> ReadCommand::syntaxes() const {
    return {{.options = {databaseOption()}, .arguments = {{"АРХИВ", "файл филиала или итоговый файл"}}}};
}

std::string ReadCommand::description() const {
    return "  Читает выходной документ файла филиала или итогового файла с паролем архивов и\n"
           "  выводит его учреждения, по одному в строке: ID, PARENT_ID, NAME и число строк через\n"
           "  табуляцию. Для итогового файла ещё и то, совпадает ли Hash каждого учреждения с\n"
           "  контрольной суммой его строк в файле (совпадает, отличается или пусто). Строки\n"
           "  сверяются с описанием формы в базе данных: файл со строкой, которой в форме нет,\n"
           "  или с документом другой формы или года не читается.\n"
           "  Код завершения: 0 — прочитано, 1 — Hash отличается, 2 — ошибка (файл не читается).\n";
}

int ReadCommand::run(Context& ctx, const Args& args) {
    const auto archive = fromUtf8(args.arguments().front());
    // Looked through as a stream, one institution's rows at a time, each
    // against the form.
    const auto shape = exchange::FormShape::load(openDatabase(ctx, args));
    const auto summary = exchange::summarizeOutputArchive(archive, ctx.settings.archivePassword, shape);

    ctx.out << summary.entry << ": "
            << (summary.federal ? "итоговый файл для федерального органа" : "файл для головного учреждения") << ", "
            << countOf(static_cast<long long>(summary.institutions.size()), "учреждение", "учреждения", "учреждений")
            << ", " << countOf(static_cast<long long>(summary.rows), "строка", "строки", "строк") << "\n";
    ctx.out << "ID\tPARENT_ID\tNAME\tСТРОК" << (summary.federal ? "\tHASH" : "") << "\n";
    bool differs = false;
    for (const auto& s : summary.institutions) {
        // A name from the file is one field of one line, whatever it holds.
        ctx.out << (s.id ? std::to_string(*s.id) : "") << "\t" << (s.parentId ? std::to_string(*s.parentId) : "")
                << "\t" << withoutControlCharacters(s.name.value_or("")) << "\t" << s.rows;
        if (summary.federal) {
            // An empty hashMatches prints "пусто", true prints "совпадает", and false prints
            // "отличается". Only false sets differs, so an empty hash never gives exit code 1.
            ctx.out << "\t" << (!s.hashMatches ? "пусто" : *s.hashMatches ? "совпадает" : "отличается");
            differs = differs || (s.hashMatches && !*s.hashMatches);
        }
        ctx.out << "\n";
    }
    return differs ? kExitFinding : kExitOk;
}

}  // namespace kmt3::cli
