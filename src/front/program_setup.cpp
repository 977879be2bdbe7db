#include "front/program_setup.h"

#include "core/exchange/proxy.h"
#include "core/platform/paths.h"

#include <QFileInfo>
#include <QSettings>

#include <csignal>

namespace kmt3::front {

namespace {

std::string value(const QSettings& ini, const char* key, const char* envName, const std::string& fallback) {
    if (qEnvironmentVariableIsSet(envName)) return qEnvironmentVariable(envName).toStdString();
    if (ini.contains(QLatin1String(key))) return ini.value(QLatin1String(key)).toString().toStdString();
    return fallback;
}

int seconds(const QSettings& ini, const char* key, const char* envName, int fallback) {
    bool ok = false;
    const int n = QString::fromStdString(value(ini, key, envName, {})).trimmed().toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

// The platform's proxy: http_proxy, else HTTP_PROXY ("http://host:port/").
std::string environmentProxy() {
    for (const char* name : {"http_proxy", "HTTP_PROXY"})
        if (const QString v = qEnvironmentVariable(name); !v.isEmpty())
            return exchange::proxyListFromEnvironment(v.toStdString());
    return {};
}

}  // namespace

ProgramFolder resolveProgramFolder(const QString& dirOption, const QString& executableDir) {
    QString dir = dirOption;
    if (dir.isEmpty()) dir = qEnvironmentVariable("KMT3_HOME");
    if (dir.isEmpty()) dir = executableDir;
    return ProgramFolder{fromUtf8(QFileInfo(dir).absoluteFilePath().toStdString())};
}

Settings loadSettings(const ProgramFolder& folder) {
    const QSettings ini(QString::fromStdString(toUtf8(folder.settingsFile())), QSettings::IniFormat);
    Settings defaults;
    Settings s;
    s.databasePassword = value(ini, "database/password", "KMT3_DB_PASSWORD", defaults.databasePassword);
    s.archivePassword = value(ini, "archive/password", "KMT3_ARCHIVE_PASSWORD", defaults.archivePassword);
    s.serverUrl = value(ini, "server/url", "KMT3_SERVER_URL", defaults.serverUrl);
    s.serverConnectTimeoutSeconds =
        seconds(ini, "server/connect_timeout", "KMT3_SERVER_CONNECT_TIMEOUT", defaults.serverConnectTimeoutSeconds);
    s.serverTimeoutSeconds = seconds(ini, "server/timeout", "KMT3_SERVER_TIMEOUT", defaults.serverTimeoutSeconds);
    s.proxy = value(ini, "proxy/server", "KMT3_PROXY", environmentProxy());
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
