/*
 * Writes check protocols and gate results to a stream, either as tab-separated lines or as a JSON
 * array, and converts message line breaks for the terminal. printGate uses terminalText for the
 * gate's message and printProtocol for its records.
 */
#include "cli/protocol_output.h"

#include "cli/json.h"

#include <ostream>

namespace kmt3::cli {

void printProtocol(std::ostream& out, const std::vector<checks::ProtocolRecord>& records) {
    for (const auto& r : records)
        out << r.id << '\t' << r.formId << '\t' << r.vo << '\t' << r.section << '\t' << r.strk << '\t' << r.dicVal
            << '\t' << r.name << '\t' << r.err << '\n';
}

void printProtocolJson(std::ostream& out, const std::vector<checks::ProtocolRecord>& records) {
    out << '[';
    bool first = true;
    for (const auto& r : records) {
        out << (first ? "" : ",") << "{\"ID\":" << r.id << ",\"Form_ID\":" << r.formId << ",\"VO_ID\":" << r.vo
            << ",\"Section_ID\":" << r.section << ",\"STRK\":" << r.strk << ",\"DIC_VAL\":" << r.dicVal
            << ",\"Name\":" << jsonString(r.name) << ",\"ERR\":" << jsonString(r.err) << '}';
        // first keeps commas between objects only, so an empty list prints "[]".
        first = false;
    }
    out << "]\n";
}

void printGate(std::ostream& out, const checks::GateResult& gate, bool headWithoutData) {
    out << (gate.pass ? "Вывод возможен." : "Вывод отклонён.") << "\n";
    if (gate.message) out << terminalText(gate.message->text) << "\n";
    if (headWithoutData) out << "HeadWithoutData: " << (gate.headWithoutData ? "да" : "нет") << "\n";
    if (gate.showProtocolOfAll) printProtocol(out, gate.records);
}

std::string terminalText(std::string_view message) {
    std::string text;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        // A CR or LF followed by the other character is one break: "a\r\nb" and "a\n\rb" both
        // become "a\nb", while "\n\n" stays two breaks.
        if ((c == '\r' || c == '\n') && i + 1 < message.size()) {
            const char next = message[i + 1];
            if ((next == '\r' || next == '\n') && next != c) ++i;  // one break of two characters
            text += '\n';
        } else if (c == '\r') {
            text += '\n';
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace kmt3::cli
