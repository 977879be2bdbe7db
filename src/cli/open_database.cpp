#include "cli/open_database.h"

#include "core/platform/paths.h"

#include <stdexcept>

namespace kmt3::cli {

db::Database openDatabase(Context& ctx, const Args& args) {
    const std::string path = args.value("--db");
    return db::Database::open(path.empty() ? ctx.folder.database() : fromUtf8(path), ctx.settings.databasePassword);
}

void createFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) return;
    if (std::filesystem::create_directories(folder, ec); ec)
        throw std::runtime_error("Не удалось создать папку «" + toUtf8(folder) + "» (" + ec.message() + ")");
}

}  // namespace kmt3::cli
