#pragma once

#include "core/checks/check_run.h"
#include "core/db/database.h"
#include "core/exchange/upload.h"
#include "core/platform/message.h"
#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kmt3::exchange {

// A copy of the federal file sent to the collection server, with its gate,
// in two steps so that a window can write on its own thread (the database)
// and upload on another:
//   1. writeSendCopy: the gate, then the file for the federal body into
//      "SendData";
//   2. uploadArchive(uploadRequest(...)).

// Why nothing can be sent with these settings (no server address, a proxy
// without a port), or none. `settingsFile` is the kmt3.ini the settings come
// from, which the message names.
std::optional<Message> uploadNotConfigured(const Settings& settings, const std::filesystem::path& settingsFile);

struct SendCopy {
    checks::GateResult gate;  // checkOutputXml: nothing is written unless it passed
    std::string baseName;
    std::filesystem::path archive;
};
// The gate checkOutputXml for the head `headInstitutionId` (the PARENT_ID
// of the selected institution) and, when it passes, the file for the federal
// body written into the program folder's "SendData", created when missing.
// Throws as gateThenWrite does.
SendCopy writeSendCopy(db::Database& db, const ProgramFolder& folder, const Settings& settings, int headInstitutionId);

// The upload of an archive as the settings say: the server's address, the
// timeouts and the proxy (getProxyData of the settings' proxy list; with
// none set, that of the system's Internet settings where it keeps one (Windows),
// else the environment's as libcurl reads it).
UploadRequest uploadRequest(const Settings& settings, const std::filesystem::path& archive, int headInstitutionId);

// Both steps at once.
struct SendResult {
    // The gate's answer; none when nothing can be sent with the settings
    // (the gate did not run). A refused gate wrote and sent nothing.
    std::optional<checks::GateResult> gate;
    // How the sending ended: not configured, or the gate passed.
    UploadResult upload;
};
SendResult sendXmlToServer(db::Database& db, const ProgramFolder& folder, const Settings& settings,
                           int headInstitutionId, const UploadControl& control = {});

}  // namespace kmt3::exchange
