#pragma once

#include "core/checks/check_run.h"
#include "core/checks/protocol_record.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace kmt3::cli {

// The protocol one record a line: ID, Form_ID, VO_ID, Section_ID, STRK,
// DIC_VAL, Name, ERR separated by tabs.
void printProtocol(std::ostream& out, const std::vector<checks::ProtocolRecord>& records);

// The protocol as a JSON array of objects named by the T_ERROR columns.
void printProtocolJson(std::ostream& out, const std::vector<checks::ProtocolRecord>& records);

// A gate before output as export, gate and send print it: whether output
// may be produced ("Вывод возможен." or "Вывод отклонён."), the gate's
// message, with `headWithoutData` the line "HeadWithoutData: да" or "нет",
// and the protocol of every institution when the gate shows it.
void printGate(std::ostream& out, const checks::GateResult& gate, bool headWithoutData = false);

// A message text for the terminal: its "\r\n" and "\n\r" line breaks as "\n".
std::string terminalText(std::string_view message);

}  // namespace kmt3::cli
