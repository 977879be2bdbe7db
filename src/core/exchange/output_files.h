#pragma once

#include "core/checks/check_run.h"
#include "core/db/database.h"

#include <filesystem>
#include <string>

namespace kmt3::exchange {

// `CreateOutputXML`: the final file for the federal body, written as the
// archive "<base name>.zip" into `pathXml`. Run in a head institution's
// database just after the gate `checkOutputXml`, whose `headWithoutData` it
// takes; `headInstitutionId` is the PARENT_ID of the selected institution.
// Returns the base name. The document is built in memory and the archive
// replaced only once complete; any failure throws (ExchangeError, DbError)
// and leaves the folder as it was.
std::string createOutputXml(const db::Database& db, const std::filesystem::path& pathXml, int headInstitutionId,
                            bool headWithoutData, const std::string& archivePassword);

// `CreateOutputXMLforFIL`: a branch's file for its head institution,
// "dbkmt3f.zip" holding "dbkmt3f.xml", written into `pathXml`. Returns
// "dbkmt3f".
std::string createOutputXmlForFil(const db::Database& db, const std::filesystem::path& pathXml,
                                  const std::string& archivePassword);

// The archive a base name stands for in a folder.
inline std::filesystem::path outputArchivePath(const std::filesystem::path& folder, const std::string& baseName) {
    return folder / (baseName + ".zip");
}

// The messages after a file was written (caption "Сообщение", information).
checks::Message headFileWrittenMessage(const std::string& baseName, const std::filesystem::path& folder);
checks::Message federalFileWrittenMessage(const std::string& baseName, const std::filesystem::path& folder);

}  // namespace kmt3::exchange
