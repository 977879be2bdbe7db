/*
 * Implements the send command: it runs sendXmlToServer for the selected institution's parent and
 * maps the outcome to an exit code. A failing gate is printed and gives 1. An upload that was not
 * answered prints its message on the error stream and gives 2. An answered upload prints the
 * server's message and gives 0 only for result code 0.
 */
#include "cli/send_command.h"

#include "cli/open_database.h"
#include "cli/protocol_output.h"
#include "cli/selected_institution.h"
#include "core/exchange/send_copy.h"

#include <ostream>

namespace kmt3::cli {

std::vector<Syntax> SendCommand::syntaxes() const {
    return {{.options = {databaseOption(),
                         institutionOption("учреждение, чей ID головного отправляется (по умолчанию\n"
                                           "головное)")}}};
}

std::string SendCommand::description() const {
    return "  Делает то же, что «Сформировать копию выходного файла и отправить на сервер»:\n"
           "  выполняет контроль перед выводом, записывает итоговый файл в папку SendData рабочей\n"
           "  папки и отправляет его на сервер из настройки server/url (KMT3_SERVER_URL) с ID\n"
           "  головного учреждения. Выводит сообщение сервера.\n"
           "  Код завершения: 0 — сервер принял файл, 1 — отказ (контроля или сервера),\n"
           "  2 — ошибка (нет адреса сервера, сбой сети, ответ без кода результата).\n";
}

int SendCommand::run(Context& ctx, const Args& args) {
    db::Database db = openDatabase(ctx, args);
    const int institution = selectedInstitution(args, db);
    const auto sent = exchange::sendXmlToServer(db, ctx.folder, ctx.settings, parentOf(db, institution));
    // A missing gate is treated as passed, and the code goes on to the upload result.
    if (sent.gate && !sent.gate->pass) {
        printGate(ctx.out, *sent.gate);
        return kExitFinding;
    }
    const auto& result = sent.upload;
    if (result.status != exchange::UploadStatus::Answered) {
        ctx.err << terminalText(result.message.text) << "\n";
        return kExitError;
    }
    ctx.out << terminalText(result.message.text) << "\n";
    // Any nonzero server code, such as a refusal, is a finding rather than an error.
    return result.code == 0 ? kExitOk : kExitFinding;
}

}  // namespace kmt3::cli
