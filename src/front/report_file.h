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
// socket) is refused and left alone. A file not written throws a Failure
// whose sentence says why.
void writeReportFile(const reports::RenderedReport& report, reports::FileFormat format,
                     const std::filesystem::path& path);
// The same for a workbook made for a spreadsheet (the protocol's records):
// an XLSX file.
void writeReportFile(const reports::Workbook& workbook, const std::filesystem::path& path);

}  // namespace kmt3::front
