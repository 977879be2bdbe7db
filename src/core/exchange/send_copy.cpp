/*
 * Sends a copy of the federal output file to the collection server. sendXmlToServer first rejects
 * settings that cannot upload, then has writeSendCopy run the gate and write the archive into
 * SendData. Only a passing gate leads to uploadRequest and uploadArchive. Either step can also be
 * called on its own, so the writing and the upload can run on different threads.
 */
#include "core/exchange/send_copy.h"

#include "core/exchange/output_files.h"
#include "core/platform/paths.h"
#include "core/platform/private_files.h"
#include "core/platform/system_proxy.h"
#include "core/platform/system_messages.h"

namespace kmt3::exchange {

// The proxy is checked before the address, so settings with both problems report the proxy one.
// The address message appends the settings file path, which tells the user which kmt3.ini to edit.
std::optional<Message> uploadNotConfigured(const Settings& settings, const std::filesystem::path& settingsFile) {
    if (auto problem = proxyProblem(settings.proxy))
        return Message{std::move(*problem), std::string(kErrorCaption), MessageIcon::Error};
    if (!settings.serverUrl.empty()) return std::nullopt;
    return Message{"Не задан адрес сервера для отправки копии выходного файла.\n\r"
                   "Укажите его в параметре url раздела [server] файла kmt3.ini "
                   "(или в переменной окружения KMT3_SERVER_URL):\n\r" +
                       toUtf8(settingsFile),
                   std::string(kErrorCaption), MessageIcon::Error};
}

SendCopy writeSendCopy(db::Database& db, const ProgramFolder& folder, const Settings& settings, int headInstitutionId) {
    const auto dir = folder.sendDataFolder();
    GatedOutput out = gateThenWrite(db, OutputRequest{OutputKind::Federal, headInstitutionId, settings.archivePassword},
                                    [&](const OutputWriter& write) {
                                        // The callback creates SendData just before writing, so
                                        // the folder appears only when gateThenWrite calls the
                                        // writer.
                                        createPrivateFolders(dir);
                                        write(dir);
                                        return true;
                                    });
    return SendCopy{std::move(out.gate), std::move(out.baseName), std::move(out.archive)};
}

UploadRequest uploadRequest(const Settings& settings, const std::filesystem::path& archive, int headInstitutionId) {
    UploadRequest request;
    request.url = settings.serverUrl;
    request.archive = archive;
    request.headInstitutionId = headInstitutionId;
    request.proxy = getProxyData(settings.proxy);
    // An empty proxy setting lets libcurl fall back to the environment's proxy variables, unless
    // the system proxy below takes over.
    request.proxyFromEnvironment = settings.proxy.empty();
    // With none set, the proxy of the system's Internet settings, where the
    // system keeps one.
    if (settings.proxy.empty()) {
        // A non-empty system list replaces the empty setting and turns the environment fallback
        // off, so uploadOnce sets that proxy explicitly.
        if (const auto system = systemProxyList(); system && !system->empty()) {
            request.proxy = getProxyData(*system);
            request.proxyFromEnvironment = false;
        }
    }
    request.connectTimeoutSeconds = settings.serverConnectTimeoutSeconds;
    request.timeoutSeconds = settings.serverTimeoutSeconds;
    return request;
}

SendResult sendXmlToServer(db::Database& db, const ProgramFolder& folder, const Settings& settings,
                           int headInstitutionId, const UploadControl& control) {
    SendResult result;
    // Checked before the gate runs, so a missing address writes no file and leaves result.gate
    // empty.
    if (auto message = uploadNotConfigured(settings, folder.settingsFile())) {
        result.upload.status = UploadStatus::Failed;
        result.upload.message = std::move(*message);
        return result;
    }
    SendCopy copy = writeSendCopy(db, folder, settings, headInstitutionId);
    result.gate = std::move(copy.gate);
    // A refused gate leaves result.upload default-constructed; callers tell the cases apart by
    // gate->pass.
    if (result.gate->pass) result.upload = uploadArchive(uploadRequest(settings, copy.archive, headInstitutionId), control);
    return result;
}

}  // namespace kmt3::exchange
