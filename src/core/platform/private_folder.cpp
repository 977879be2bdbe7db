#include "core/platform/private_folder.h"

#include "core/platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kmt3 {

namespace fs = std::filesystem;

std::string PrivateFolder::prefix(const fs::path& besideFile, const std::string& tag) {
    return besideFile.filename().string() + tag;
}

PrivateFolder::PrivateFolder(const fs::path& besideFile, const std::string& tag) {
    const fs::path folder = besideFile.parent_path().empty() ? fs::path(".") : besideFile.parent_path();
    std::string pattern = (folder / (prefix(besideFile, tag) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("Не удалось создать временную папку в " + toUtf8(folder) + ": " +
                                 std::strerror(errno) + ".");
    path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace kmt3
