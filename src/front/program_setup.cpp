#include "front/program_setup.h"

#include "core/platform/ini_file.h"
#include "core/platform/paths.h"

#include <QFileInfo>

#include <csignal>

namespace kmt3::front {

namespace {

// The environment's value as it stands, else the file's, else the default.
std::string value(const IniFile& ini, const char* key, const char* envName, const std::string& fallback) {
    if (qEnvironmentVariableIsSet(envName)) return qEnvironmentVariable(envName).toStdString();
    return ini.value(key).value_or(fallback);
}

int seconds(const IniFile& ini, const char* key, const char* envName, int fallback) {
    bool ok = false;
    const int n = QString::fromStdString(value(ini, key, envName, {})).trimmed().toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

}  // namespace

ProgramFolder resolveProgramFolder(const QString& dirOption, const QString& executableDir) {
    QString dir = dirOption;
    if (dir.isEmpty()) dir = qEnvironmentVariable("KMT3_HOME");
    if (dir.isEmpty()) dir = executableDir;
    return ProgramFolder{fromUtf8(QFileInfo(dir).absoluteFilePath().toStdString())};
}

Settings loadSettings(const ProgramFolder& folder) {
    const IniFile ini = IniFile::load(folder.settingsFile());
    Settings defaults;
    Settings s;
    s.databasePassword = value(ini, "database/password", "KMT3_DB_PASSWORD", defaults.databasePassword);
    s.archivePassword = value(ini, "archive/password", "KMT3_ARCHIVE_PASSWORD", defaults.archivePassword);
    s.serverUrl = value(ini, "server/url", "KMT3_SERVER_URL", defaults.serverUrl);
    s.serverConnectTimeoutSeconds =
        seconds(ini, "server/connect_timeout", "KMT3_SERVER_CONNECT_TIMEOUT", defaults.serverConnectTimeoutSeconds);
    s.serverTimeoutSeconds = seconds(ini, "server/timeout", "KMT3_SERVER_TIMEOUT", defaults.serverTimeoutSeconds);
    s.proxy = value(ini, "proxy/server", "KMT3_PROXY", {});
    s.aboutUrl = value(ini, "about/url", "KMT3_ABOUT_URL", defaults.aboutUrl);
    s.aboutEmail = value(ini, "about/email", "KMT3_ABOUT_EMAIL", defaults.aboutEmail);
    return s;
}

void ignoreFileSizeSignal() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace kmt3::front
