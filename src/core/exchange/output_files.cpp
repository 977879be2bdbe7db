/*
 * Writes the two output archives, and lets one be written only after its gate. `createOutputXml`
 * and `createOutputXmlForFil` fill `DocumentOptions` for their kind and pass it to `writeArchive`.
 * That checks the password, builds the whole document in memory and stores it as the single entry
 * "<base name>.xml". `gateThenWrite` runs the request's gate first; only on a pass does it give
 * the folder step a writer that records where the archive went. The message helpers name the zip
 * and its folder.
 */
#include "core/exchange/output_files.h"

#include "core/exchange/archive.h"
#include "core/exchange/output_document.h"
#include "core/platform/paths.h"

namespace kmt3::exchange {

namespace {

std::string writeArchive(const db::Database& db, const std::filesystem::path& pathXml, const DocumentOptions& options,
                         const std::string& archivePassword) {
    // Checked before the document is built: nothing is written without it.
    requireArchivePassword(archivePassword);
    // The document is built in full before `writeArchiveEntry` runs, so a failure while building
    // writes nothing.
    const OutputDocument document = buildOutputDocument(db, options);
    writeArchiveEntry(outputArchivePath(pathXml, document.baseName), document.baseName + ".xml", document.bytes,
                      archivePassword);
    return document.baseName;
}

Message written(std::string_view first, const std::string& baseName, const std::filesystem::path& folder) {
    // "\r\n" breaks the message's lines; the folder path goes in as UTF-8.
    return {std::string(first) + "\r\nПроверьте наличие файла " + baseName + ".zip в папке" + "\r\n" + toUtf8(folder),
            std::string(kMessageCaption), MessageIcon::Information};
}

}  // namespace

std::string createOutputXml(const db::Database& db, const std::filesystem::path& pathXml, int headInstitutionId,
                            bool headWithoutData, const std::string& archivePassword) {
    DocumentOptions options;
    options.kind = OutputKind::Federal;
    options.headInstitutionId = headInstitutionId;
    options.headWithoutData = headWithoutData;
    return writeArchive(db, pathXml, options, archivePassword);
}

std::string createOutputXmlForFil(const db::Database& db, const std::filesystem::path& pathXml,
                                  const std::string& archivePassword) {
    DocumentOptions options;
    options.kind = OutputKind::Head;
    // The head's file leaves `headInstitutionId` at 0 and `headWithoutData` false.
    return writeArchive(db, pathXml, options, archivePassword);
}

GatedOutput gateThenWrite(db::Database& db, const OutputRequest& request, const OutputFolderStep& folder) {
    GatedOutput out;
    const bool federal = request.kind == OutputKind::Federal;
    // Any kind other than Federal gets the branch gate.
    out.gate = federal ? checks::checkOutputXml(db, request.headInstitutionId) : checks::checkOutputXmlForFil(db);
    if (!out.gate.pass) return out;
    // Captures `out` by reference, and the folder step may call it again with another folder; each
    // successful call overwrites the recorded fields.
    const OutputWriter write = [&](const std::filesystem::path& pathXml) {
        const std::string baseName =
            federal ? createOutputXml(db, pathXml, request.headInstitutionId, out.gate.headWithoutData,
                                      request.archivePassword)
                    : createOutputXmlForFil(db, pathXml, request.archivePassword);
        out.folder = pathXml;
        out.baseName = baseName;
        out.archive = outputArchivePath(pathXml, baseName);
        return out.archive;
    };
    // Giving up clears whatever a write recorded, so an empty `folder` means no archive to report.
    if (!folder(write)) {
        out.folder.clear();
        out.baseName.clear();
        out.archive.clear();
    }
    return out;
}

Message headFileWrittenMessage(const std::string& baseName, const std::filesystem::path& folder) {
    return written("Данные для головного образовательного учреждения сформированы.", baseName, folder);
}

Message federalFileWrittenMessage(const std::string& baseName, const std::filesystem::path& folder) {
    return written("Данные для Центрстат сформированы.", baseName, folder);
}

}  // namespace kmt3::exchange
