#include "front/program_setup.h"

#include "core/db/db_builder.h"
#include "core/db/lock_file.h"
#include "core/platform/environment.h"
#include "core/platform/failure.h"
#include "core/platform/ini_file.h"
#include "core/platform/paths.h"
#include "core/platform/private_files.h"
#include "core/platform/private_folder.h"
#include "core/platform/system_messages.h"
#include "core/platform/user_data_folder.h"
#include "core/platform/utf8_text.h"
#include "core/startup/institution_import.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>

namespace kmt3::front {

namespace {

// The environment's value byte for byte, else the file's, else the default.
std::string value(const IniFile& ini, const char* key, const char* envName, const std::string& fallback) {
    if (auto fromEnvironment = environmentValue(envName)) return std::move(*fromEnvironment);
    return ini.value(key).value_or(fallback);
}

int seconds(const IniFile& ini, const char* key, const char* envName, int fallback) {
    bool ok = false;
    const int n = QString::fromStdString(value(ini, key, envName, {})).trimmed().toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

// A switch: 1, on, yes, true, да or 0, off, no, false, нет (any case);
// anything else keeps the default.
bool onOff(const IniFile& ini, const char* key, const char* envName, bool fallback) {
    const QString v = QString::fromStdString(value(ini, key, envName, {})).trimmed().toLower();
    for (const char* on : {"1", "on", "yes", "true", "да"})
        if (v == QString::fromUtf8(on)) return true;
    for (const char* off : {"0", "off", "no", "false", "нет"})
        if (v == QString::fromUtf8(off)) return false;
    return fallback;
}

// With the system's own separators: the paths built on it are shown to the
// user as Windows writes them (C:\Колледж\kmt3.ini, not C:/Колледж\kmt3.ini).
std::filesystem::path absolutePath(const QString& dir) {
    return fromUtf8(QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(dir).absoluteFilePath())).toStdString());
}

// A folder holds the program's files when the database's SQL, a template or
// the database lies in it.
bool holdsProgramFiles(const std::filesystem::path& dir) {
    std::error_code ec;
    const ProgramFolder folder{dir, {}};
    return std::filesystem::is_directory(dir / "sql", ec) || std::filesystem::exists(folder.protocolTemplate(), ec) ||
           std::filesystem::exists(folder.database(), ec);
}

}  // namespace

ProgramFiles findProgramFiles(const QString& executableDir) {
    const std::filesystem::path beside = absolutePath(executableDir);
    if (holdsProgramFiles(beside)) return {beside, false};
    // The data folder as the build's install rules lay it out, relative to bin/.
    const std::filesystem::path installed = absolutePath(executableDir + QStringLiteral("/" KMT3_FILES_FROM_BIN));
    std::error_code ec;
    if (std::filesystem::is_directory(installed / "sql", ec)) return {installed, true};
    return {beside, false};
}

ProgramFolder resolveProgramFolder(const QString& dirOption, const QString& executableDir) {
    const ProgramFiles files = findProgramFiles(executableDir);
    QString dir = dirOption;
    if (dir.isEmpty()) {
        // A folder named by bytes that are no text would be taken for another.
        const auto home = environmentValue("KMT3_HOME");
        if (home && !isUtf8(*home))
            throw Failure(FailureKind::Usage, "Папка «" + escapedNonUtf8(*home) +
                                                  "» переменной окружения KMT3_HOME записана не в кодировке UTF-8: "
                                                  "программа не может открыть её под этим именем. Переименуйте "
                                                  "папку");
        dir = home ? QString::fromStdString(*home) : QString();
    }
    if (dir.isEmpty() && files.installed) return ProgramFolder{userDataFolder() / "kmt3", files.dir, true, true};
    if (dir.isEmpty()) dir = executableDir;
    const std::filesystem::path chosen = absolutePath(dir);
    // The program's own files come with the executable: beside it, or in
    // share/kmt3 of an installed tree, whichever folder it works in. A
    // program whose files are nowhere beside it reads them in that folder.
    const bool besideExecutable = holdsProgramFiles(files.dir) && files.dir != chosen;
    return ProgramFolder{chosen, files.installed || besideExecutable ? files.dir : std::filesystem::path(),
                         files.installed};
}

void keepUserFolderPrivate(const ProgramFolder& folder) {
    std::error_code ec;
    if (folder.perUser && std::filesystem::is_directory(folder.dir, ec)) makePrivateFolder(folder.dir);
}

bool isFirstStart(const ProgramFolder& folder) {
    std::error_code ec;
    return folder.installed && !std::filesystem::exists(folder.database(), ec);
}

void prepareProgramFolder(const ProgramFolder& folder, const Settings& settings, const FirstDatabase& first) {
    const auto failed = [&](const std::string& why) {
        return Failure(FailureKind::FileSystem,
                       "Не удалось подготовить рабочую папку программы " + quotedPath(folder.dir) + ": " + why);
    };
    std::error_code ec;
    try {
        keepUserFolderPrivate(folder);
    } catch (const std::exception& e) {
        throw failed(e.what());
    }
    if (!folder.installed || std::filesystem::exists(folder.database(), ec)) return;
    // A list that does not load, or a database not put in place, is said
    // once what was built aside is gone.
    std::optional<Failure> refused;
    try {
        createPrivateFolders(folder.dir);
        // Built aside and renamed into place, so a start that is cut short
        // leaves no half-built database that a next start would take.
        const PrivateFolder work(folder.database(), ".new");
        const auto built = work.path() / folder.database().filename();
        db::createDatabase(built, settings.databasePassword, folder.filesDir, first.type);
        if (first.type == db::DatabaseType::Head && !first.institutionList.empty()) {
            auto db = db::Database::open(built, settings.databasePassword);
            try {
                startup::importInstitutionFromXml(db, first.institutionList);
            } catch (const std::exception& e) {
                refused.emplace(FailureKind::Input, "Список образовательных учреждений " +
                                                            quotedPath(first.institutionList) + " не загружен: " +
                                                            e.what() + "\r\nБаза данных не создана.");
            }
        }
        if (!refused && (std::filesystem::rename(built, folder.database(), ec), ec))
            refused = failed("база данных не перенесена на место: " + systemErrorText(ec) + ".");
    } catch (const std::exception& e) {
        throw failed(e.what());
    }
    if (refused) throw *refused;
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
    s.liveCheck = onOff(ini, "entry/live_check", "KMT3_LIVE_CHECK", defaults.liveCheck);
    s.databaseWaitSeconds = seconds(ini, "database/wait", "KMT3_DB_WAIT", defaults.databaseWaitSeconds);
    return s;
}

void useDatabaseWait(const Settings& settings) {
    db::setLockWait(db::LockWait{settings.databaseWait(), db::lockWait().progress});
}

void ignoreFileSizeSignal() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace kmt3::front
