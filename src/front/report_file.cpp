#include "front/report_file.h"

#include "core/platform/atomic_file.h"
#include "core/platform/paths.h"

#include <functional>
#include <stdexcept>

namespace kmt3::front {

namespace {

bool writeBytes(const std::function<QByteArray()>& make, const std::filesystem::path& path, std::string* error) {
    QByteArray bytes;
    try {
        bytes = make();
    } catch (const std::runtime_error& e) {
        if (error != nullptr) *error = "Не удалось записать файл " + quotedPath(path) + ": " + e.what() + ".";
        return false;
    }
    return writeFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
}

}  // namespace

bool writeReportFile(const reports::RenderedReport& report, reports::FileFormat format,
                     const std::filesystem::path& path, std::string* error) {
    return writeBytes([&] { return reports::fileBytes(report, format); }, path, error);
}

bool writeReportFile(const reports::Workbook& workbook, const std::filesystem::path& path, std::string* error) {
    return writeBytes([&] { return reports::xlsxBytes(workbook); }, path, error);
}

}  // namespace kmt3::front
