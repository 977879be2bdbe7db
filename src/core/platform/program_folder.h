#pragma once

#include <filesystem>

namespace kmt3 {

// The program folder: everything the program keeps beside its executable.
struct ProgramFolder {
    std::filesystem::path dir;

    std::filesystem::path database() const { return dir / "DBKMT3.mdb"; }
    std::filesystem::path institutionList() const { return dir / "InfoScriptGenerate.xml"; }
    std::filesystem::path lastInstitutionFile() const { return dir / "Temp.txt"; }
    std::filesystem::path settingsFile() const { return dir / "kmt3.ini"; }
    std::filesystem::path protocolTemplate() const { return dir / "RezultProverka.fr3"; }
    std::filesystem::path reportTemplate() const { return dir / "Report.fr3"; }
    std::filesystem::path emptyReportTemplate() const { return dir / "Report_empty.fr3"; }
    std::filesystem::path helpFile() const { return dir / "kmt3help.CHM"; }
};

}  // namespace kmt3
