#pragma once

#include <filesystem>

namespace kmt3 {

// The program folder: everything the program keeps beside its executable.
// What the program writes (the database, its lock, the log, the settings, the
// output folders) lies in `dir`; the program's own files, which it only reads
// (templates, the institution list, the help, the database's SQL), lie in
// `filesDir`: the same folder for a portable copy or the build's program
// folder, the installed `share/kmt3` for an installed program.
struct ProgramFolder {
    std::filesystem::path dir;
    std::filesystem::path filesDir{};  // empty: the program's files lie in `dir`

    const std::filesystem::path& programFiles() const { return filesDir.empty() ? dir : filesDir; }

    std::filesystem::path database() const { return dir / "DBKMT3.mdb"; }
    std::filesystem::path lastInstitutionFile() const { return dir / "Temp.txt"; }
    std::filesystem::path settingsFile() const { return dir / "kmt3.ini"; }

    std::filesystem::path institutionList() const { return programFiles() / "InfoScriptGenerate.xml"; }
    std::filesystem::path protocolTemplate() const { return programFiles() / "RezultProverka.fr3"; }
    std::filesystem::path reportTemplate() const { return programFiles() / "Report.fr3"; }
    std::filesystem::path emptyReportTemplate() const { return programFiles() / "Report_empty.fr3"; }
    std::filesystem::path helpFile() const { return programFiles() / "kmt3help.CHM"; }
    std::filesystem::path helpFolder() const { return programFiles() / "help"; }  // the guide's pages

    // Default folders of the output files and the backup.
    std::filesystem::path submitDataFolder() const { return dir / "SubmitData"; }  // file for the head institution
    std::filesystem::path outputDataFolder() const { return dir / "Outputdata"; }  // file for the federal body
    std::filesystem::path copyFolder() const { return dir / "Copy"; }              // database backup
    std::filesystem::path sendDataFolder() const { return dir / "SendData"; }      // copy sent to the server
};

}  // namespace kmt3
