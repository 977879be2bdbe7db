/*
 * Turns a report or a workbook into bytes through the reports module and writes them with
 * writeFileAtomically. Both writeReportFile overloads go through writeBytes, which rewraps the
 * module's std::runtime_error as a file-system Failure naming the quoted path. Exceptions raised
 * by the write itself are not caught here.
 */
#include "front/report_file.h"

#include "core/platform/atomic_file.h"
#include "core/platform/failure.h"
#include "core/platform/paths.h"

#include <functional>
#include <stdexcept>

namespace kmt3::front {

namespace {

void writeBytes(const std::function<QByteArray()>& make, const std::filesystem::path& path) {
    QByteArray bytes;
    // The bytes are made in full before the write begins, so a refused render never reaches the
    // file.
    try {
        bytes = make();
    } catch (const std::runtime_error& e) {
        // The report module's own refusal (a workbook or a PDF not made).
        throw Failure(FailureKind::FileSystem, "Не удалось записать файл " + quotedPath(path) + ": " + e.what() + ".");
    }
    writeFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

void writeReportFile(const reports::RenderedReport& report, reports::FileFormat format,
                     const std::filesystem::path& path) {
    writeBytes([&] { return reports::fileBytes(report, format); }, path);
}

void writeReportFile(const reports::Workbook& workbook, const std::filesystem::path& path) {
    writeBytes([&] { return reports::xlsxBytes(workbook); }, path);
}

}  // namespace kmt3::front
