#pragma once

#include "core/db/database.h"
#include "core/exchange/upload.h"
#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kmt3::exchange {

// `SendXMLtoServer`, run after the gate `checkOutputXml` let it through, in
// two steps so that a window can write on its own thread (the database) and
// upload on another:
//   1. writeSendCopy: the file for the federal body into "SendData";
//   2. uploadArchive(uploadRequest(...)).

// Why nothing can be sent with these settings (no server address, a proxy
// without a port), or none.
std::optional<checks::Message> uploadNotConfigured(const Settings& settings);

struct SendCopy {
    std::string baseName;
    std::filesystem::path archive;
};
// Writes the file for the federal body into the program folder's "SendData",
// created when missing. Throws as createOutputXml does.
SendCopy writeSendCopy(const db::Database& db, const ProgramFolder& folder, const Settings& settings,
                       int headInstitutionId, bool headWithoutData);

// The upload of an archive as the settings say: the server's address, the
// timeouts and the proxy (`GetProxyData` of the settings' proxy list; with
// none set, the environment's as libcurl reads it).
UploadRequest uploadRequest(const Settings& settings, const std::filesystem::path& archive, int headInstitutionId);

// Both steps at once. Without a server address nothing is written or sent.
UploadResult sendXmlToServer(const db::Database& db, const ProgramFolder& folder, const Settings& settings,
                             int headInstitutionId, bool headWithoutData, const UploadControl& control = {});

}  // namespace kmt3::exchange
