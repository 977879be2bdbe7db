#include "core/exchange/send_copy.h"

#include "core/checks/check_messages.h"
#include "core/exchange/output_files.h"
#include "core/platform/system_messages.h"

namespace kmt3::exchange {

std::optional<checks::Message> uploadNotConfigured(const Settings& settings) {
    if (auto problem = proxyProblem(settings.proxy))
        return checks::Message{std::move(*problem), std::string(checks::kErrorCaption), checks::MessageIcon::Error};
    if (!settings.serverUrl.empty()) return std::nullopt;
    return checks::Message{"Не задан адрес сервера для отправки копии выходного файла.\n\r"
                           "Укажите его в параметре url раздела [server] файла kmt3.ini "
                           "(или в переменной окружения KMT3_SERVER_URL).",
                           std::string(checks::kErrorCaption), checks::MessageIcon::Error};
}

SendCopy writeSendCopy(const db::Database& db, const ProgramFolder& folder, const Settings& settings,
                       int headInstitutionId, bool headWithoutData) {
    const auto dir = folder.sendDataFolder();
    createFolders(dir);
    SendCopy copy;
    copy.baseName = createOutputXml(db, dir, headInstitutionId, headWithoutData, settings.archivePassword);
    copy.archive = outputArchivePath(dir, copy.baseName);
    return copy;
}

UploadRequest uploadRequest(const Settings& settings, const std::filesystem::path& archive, int headInstitutionId) {
    UploadRequest request;
    request.url = settings.serverUrl;
    request.archive = archive;
    request.headInstitutionId = headInstitutionId;
    request.proxy = getProxyData(settings.proxy);
    request.proxyFromEnvironment = settings.proxy.empty();
    request.connectTimeoutSeconds = settings.serverConnectTimeoutSeconds;
    request.timeoutSeconds = settings.serverTimeoutSeconds;
    return request;
}

UploadResult sendXmlToServer(const db::Database& db, const ProgramFolder& folder, const Settings& settings,
                             int headInstitutionId, bool headWithoutData, const UploadControl& control) {
    if (auto message = uploadNotConfigured(settings)) {
        UploadResult r;
        r.status = UploadStatus::Failed;
        r.message = std::move(*message);
        return r;
    }
    const SendCopy copy = writeSendCopy(db, folder, settings, headInstitutionId, headWithoutData);
    return uploadArchive(uploadRequest(settings, copy.archive, headInstitutionId), control);
}

}  // namespace kmt3::exchange
