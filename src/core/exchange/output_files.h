#pragma once

#include "core/checks/check_run.h"
#include "core/db/database.h"
#include "core/exchange/output_document.h"
#include "core/platform/message.h"

#include <filesystem>
#include <functional>
#include <string>

namespace kmt3::exchange {

// The final file for the federal body, written as the
// archive "<base name>.zip" into `pathXml`. Run in a head institution's
// database just after the gate `checkOutputXml`, whose `headWithoutData` it
// takes; `headInstitutionId` is the PARENT_ID of the selected institution.
// Returns the base name. The document is built in memory and the archive
// replaced only once complete; any failure throws a Failure
// and leaves the folder as it was.
std::string createOutputXml(const db::Database& db, const std::filesystem::path& pathXml, int headInstitutionId,
                            bool headWithoutData, const std::string& archivePassword);

// A branch's file for its head institution,
// "dbkmt3f.zip" holding "dbkmt3f.xml", written into `pathXml`. Returns
// "dbkmt3f".
std::string createOutputXmlForFil(const db::Database& db, const std::filesystem::path& pathXml,
                                  const std::string& archivePassword);

// The archive a base name stands for in a folder.
inline std::filesystem::path outputArchivePath(const std::filesystem::path& folder, const std::string& baseName) {
    return folder / (baseName + ".zip");
}

// An output file asked for: the file for the head institution (Head) or the
// final file for the federal body (Federal).
struct OutputRequest {
    OutputKind kind = OutputKind::Federal;
    // Federal: the PARENT_ID of the selected institution, the head whose
    // figures decide `HeadWithoutData` and whose OKPO names the file.
    int headInstitutionId = 0;
    std::string archivePassword;
};

// Writes the requested archive into a folder and returns the archive's
// path; throws as createOutputXml does, leaving the folder as it was.
using OutputWriter = std::function<std::filesystem::path(const std::filesystem::path& folder)>;
// Where the archive goes once the gate let it through: hands `write` the
// folder (a window may hand it another one after a write failed) and
// answers false when the user gave up, nothing written.
using OutputFolderStep = std::function<bool(const OutputWriter& write)>;

struct GatedOutput {
    checks::GateResult gate;        // the gate's answer; nothing is written unless it passed
    std::filesystem::path folder;   // where the archive was written; empty when none was
    std::string baseName;           // of the archive written
    std::filesystem::path archive;  // the archive written
};

// Gate, then write: the gate of the request (checkOutputXmlForFil before
// the head's file, checkOutputXml before the federal one); when it lets
// the output through, `folder` is called with the writer, which writes the
// file with the gate's `HeadWithoutData`. A refused gate is returned as it
// is for the caller to show; the gate's database errors go to the caller.
GatedOutput gateThenWrite(db::Database& db, const OutputRequest& request, const OutputFolderStep& folder);

// The messages after a file was written (caption "Сообщение", information).
Message headFileWrittenMessage(const std::string& baseName, const std::filesystem::path& folder);
Message federalFileWrittenMessage(const std::string& baseName, const std::filesystem::path& folder);

}  // namespace kmt3::exchange
