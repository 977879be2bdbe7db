#pragma once

#include "reports/rendered_report.h"
#include "reports/workbook.h"

#include <filesystem>
#include <string>

namespace kmt3::front {

// Writes a report into a file of the format (PDF, RTF, text, XLSX): the one
// way the preview's export, the protocol's export and kmt3-cli print and
// check write theirs. The file holds the whole report or stays as it was; a
// target that is not a regular file (a folder, a named pipe, a device, a
// socket) is refused and left alone. Returns false with `error` set to a
// sentence for the user when the file is not written.
bool writeReportFile(const reports::RenderedReport& report, reports::FileFormat format,
                     const std::filesystem::path& path, std::string* error);
// The same for a workbook made for a spreadsheet (the protocol's records):
// an XLSX file.
bool writeReportFile(const reports::Workbook& workbook, const std::filesystem::path& path, std::string* error);

}  // namespace kmt3::front
