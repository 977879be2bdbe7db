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

    // Default folders of the output files and the backup.
    std::filesystem::path submitDataFolder() const { return dir / "SubmitData"; }  // file for the head institution
    std::filesystem::path outputDataFolder() const { return dir / "Outputdata"; }  // file for the federal body
    std::filesystem::path copyFolder() const { return dir / "Copy"; }              // database backup
    std::filesystem::path sendDataFolder() const { return dir / "SendData"; }      // copy sent to the server
};

}  // namespace kmt3
