/*
 * Finds the user's data folder from environment variables alone. absoluteFrom accepts a variable
 * only when it is set, non-empty and an absolute path. userDataFolder tries the variables in order
 * and throws a Failure telling how to choose a folder when none qualifies.
 */
#include "core/platform/user_data_folder.h"

#include "core/platform/environment.h"
#include "core/platform/paths.h"
#include "core/platform/system_messages.h"

namespace kmt3 {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absoluteFrom(const char* variable) {
    const auto value = environmentValue(variable);
    if (!value || value->empty()) return std::nullopt;
    fs::path path = fromUtf8(*value);
    // A relative value counts as unset, so a relative HOME never yields a folder under the working
    // directory.
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

fs::path userDataFolder() {
#ifdef _WIN32
    if (const auto local = absoluteFrom("LOCALAPPDATA")) return *local;
    throw Failure(FailureKind::FileSystem,
                  "Не удалось определить папку данных пользователя: переменная окружения LOCALAPPDATA "
                  "не задана. Укажите рабочую папку параметром --dir или переменной окружения KMT3_HOME.");
#else
    if (const auto xdg = absoluteFrom("XDG_DATA_HOME")) return *xdg;
    if (const auto home = absoluteFrom("HOME")) return *home / ".local" / "share";
    throw Failure(FailureKind::FileSystem,
                  "Не удалось определить домашнюю папку пользователя: переменная окружения HOME не задана "
                  "или не является полным путём. Задайте её или укажите рабочую папку параметром --dir "
                  "или переменной окружения KMT3_HOME.");
#endif
}

}  // namespace kmt3
