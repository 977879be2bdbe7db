/*
 * Implements the export command, which writes the output archive for the head institution or for
 * the federal body. Run builds an OutputRequest from the chosen kind, the head id and the archive
 * password, and picks the target folder. It passes both to gateThenWrite with a callback that
 * creates the folder and writes into it. A failed gate prints the gate protocol and exits 1; on
 * success it prints the archive path.
 */
#include "cli/export_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/exchange/output_files.h"
#include "core/platform/paths.h"
#include "core/platform/private_files.h"
#include "core/platform/system_messages.h"

#include <filesystem>
#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> ExportCommand::syntaxes() const {
    return {{.options = {{"--head", "", "файл филиала для головного учреждения, dbkmt3f.zip\n"
                                         "(по умолчанию в папку SubmitData рабочей папки)"},
                         {"--federal", "", "итоговый файл для федерального органа\n"
                                            "(по умолчанию в папку Outputdata рабочей папки)"},
                         {"--out", "ПАПКА", "папка для файла; недостающая создаётся"},
                         databaseOption(),
                         institutionOption("для --federal: учреждение, чьё головное выводится\n"
                                           "(по умолчанию головное)")},
             .oneOf = {{"--head", "--federal"}}}};
}

std::string ExportCommand::description() const {
    return "  Выполняет контроль перед выводом и, если он пропускает, записывает архив. Имя\n"
           "  итогового файла составляется из ОКПО головного учреждения (PARENT_ID учреждения\n"
           "  --institution), ОКУД, даты и года. Выводит путь архива; при отказе — сообщение\n"
           "  контроля и протокол.\n"
           "  Код завершения: 0 — записан, 1 — вывод отклонён, 2 — ошибка.\n";
}

int ExportCommand::run(Context& ctx, const Args& args) {
    const bool federal = args.has("--federal");
    const std::string out = args.value("--out");
    db::Database db = openDatabase(ctx, args);
    // Only federal output uses an institution; head output passes 0 without selecting one.
    const int institution = federal ? selectedInstitution(args, db) : 0;

    const exchange::OutputRequest request{federal ? exchange::OutputKind::Federal : exchange::OutputKind::Head,
                                          federal ? parentOf(db, institution) : 0, ctx.settings.archivePassword};
    // --out wins when non-empty; otherwise federal goes to the Outputdata folder and head to the
    // SubmitData folder.
    const std::filesystem::path folder =
        !out.empty() ? fromUtf8(out) : federal ? ctx.folder.outputDataFolder() : ctx.folder.submitDataFolder();
    // Folder creation happens inside the callback handed to gateThenWrite, which returns true
    // after writing.
    const auto output = exchange::gateThenWrite(db, request, [&](const exchange::OutputWriter& write) {
        createPrivateFolders(folder);
        write(folder);
        return true;
    });
    // A rejected gate prints its message and protocol to stdout and exits 1.
    if (!output.gate.pass) {
        printGate(ctx.out, output.gate);
        return kExitFinding;
    }
    ctx.out << toUtf8(output.archive) << "\n";
    return kExitOk;
}

}  // namespace kmt3::cli
