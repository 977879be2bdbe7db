#pragma once

#include <filesystem>

namespace kmt3 {

// The program folder: everything the program keeps beside its executable.
// What the program writes (the database, its lock, the log, the settings, the
// output folders) lies in `dir`; the program's own files, which it only reads
// (templates, the institution list, the help, the database's SQL), come with
// the program in `filesDir`: beside the executable of a portable copy or
// the build's program folder, the installed `share/kmt3` for an installed
// program, whichever folder it works in. One that the working folder has
// itself (a template or list put there for it) is read there instead.
struct ProgramFolder {
    std::filesystem::path dir;
    std::filesystem::path filesDir{};  // empty: the program's files lie in `dir`
    // The program's files are an installed tree's: its first start in a
    // folder without a database makes one there.
    bool installed = false;
    // `dir` is the user's own folder an installed program works in when no
    // other is chosen: the program keeps it private (see makePrivateFolder).
    bool perUser = false;

    const std::filesystem::path& programFiles() const { return filesDir.empty() ? dir : filesDir; }
    // One of the program's own files: the working folder's, when it has one
    // (any kind of file: one that cannot be read is said so, not passed
    // over), else the one that came with the program.
    std::filesystem::path programFile(const char* name) const {
        std::error_code ec;
        if (filesDir.empty() || std::filesystem::exists(std::filesystem::symlink_status(dir / name, ec)))
            return dir / name;
        return filesDir / name;
    }

    std::filesystem::path database() const { return dir / "DBKMT3.mdb"; }
    std::filesystem::path lastInstitutionFile() const { return dir / "Temp.txt"; }
    std::filesystem::path settingsFile() const { return dir / "kmt3.ini"; }

    std::filesystem::path institutionList() const { return programFile("InfoScriptGenerate.xml"); }
    std::filesystem::path protocolTemplate() const { return programFile("RezultProverka.fr3"); }
    std::filesystem::path reportTemplate() const { return programFile("Report.fr3"); }
    std::filesystem::path emptyReportTemplate() const { return programFile("Report_empty.fr3"); }
    std::filesystem::path helpFile() const { return programFile("kmt3help.CHM"); }
    std::filesystem::path helpFolder() const { return programFile("help"); }  // the guide's pages

    // Default folders of the output files and the backup.
    std::filesystem::path submitDataFolder() const { return dir / "SubmitData"; }  // file for the head institution
    std::filesystem::path outputDataFolder() const { return dir / "Outputdata"; }  // file for the federal body
    std::filesystem::path copyFolder() const { return dir / "Copy"; }              // database backup
    std::filesystem::path sendDataFolder() const { return dir / "SendData"; }      // copy sent to the server
};

}  // namespace kmt3
