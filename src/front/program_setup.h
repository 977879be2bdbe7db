#pragma once

#include "core/db/database_type.h"
#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>

namespace kmt3::front {

// Where the program's own files (the database's SQL, templates, the
// institution list, the help) lie, found from the executable's folder: beside
// the executable (the build's program folder, a portable copy), or in
// `share/kmt3` of an installed tree (the executable in `bin/`).
struct ProgramFiles {
    std::filesystem::path dir;
    bool installed = false;
};
ProgramFiles findProgramFiles(const QString& executableDir);

// The program folder: --dir PATH when given, else the environment's
// KMT3_HOME, else the folder of the executable when the program's files lie
// beside it, else (an installed program) the user's own folder
// `$XDG_DATA_HOME/kmt3` (by default `~/.local/share/kmt3`; a relative
// XDG_DATA_HOME is ignored, and with no HOME Failure says so). The
// program reads its own files where they come with the executable (beside
// it, or `share/kmt3` of an installed tree) whatever folder it works in.
// A KMT3_HOME that is no UTF-8 text is refused (Failure), as a --dir that
// is none is before it gets here (requireTextArguments).
ProgramFolder resolveProgramFolder(const QString& dirOption, const QString& executableDir);

// What the first start of an installed program makes: a head institution's
// database (with the institution list the clerk received, or else the
// program's own, which the start-up imports) or a branch's.
struct FirstDatabase {
    db::DatabaseType type = db::DatabaseType::Head;
    std::filesystem::path institutionList;  // a head's; empty: the program's own
};

// Whether the program starts for the first time in a folder of its own (an
// installed program, no database in its folder yet).
bool isFirstStart(const ProgramFolder& folder);

// The first start of an installed program in a folder without a database:
// makes the folder (its user's alone) and a fresh database of the kind asked
// in it from the installed SQL, with the chosen institution list imported.
// Nothing is made for a program whose files lie in its folder, nor when the
// database exists. The user's own folder is kept private at every start.
// Throws a Failure when that fails, naming the folder (or the list);
// nothing is left half-made.
void prepareProgramFolder(const ProgramFolder& folder, const Settings& settings, const FirstDatabase& first = {});

// The user's own folder of an installed program, when it exists, is his
// alone: it holds the figures, which the public passwords do not protect,
// and an older version made it open to all. Throws a Failure.
void keepUserFolderPrivate(const ProgramFolder& folder);

// Settings from "kmt3.ini" in the program folder (every value the raw text
// after "=", see IniFile), each key overridable by an environment variable
// (its value byte for byte). No file means the defaults; a file that cannot
// be used is refused (Failure naming it and why), never read as none:
//   [database] password   KMT3_DB_PASSWORD
//   [database] wait (seconds) KMT3_DB_WAIT: for another copy's writing, a
//                         backup or a restore (5)
//   [archive]  password   KMT3_ARCHIVE_PASSWORD
//   [server]   url        KMT3_SERVER_URL
//   [server]   connect_timeout, timeout (seconds)
//                         KMT3_SERVER_CONNECT_TIMEOUT, KMT3_SERVER_TIMEOUT
//   [proxy]    server     KMT3_PROXY; with neither, the environment's proxy
//                         variables (http_proxy, HTTP_PROXY, https_proxy,
//                         HTTPS_PROXY, ALL_PROXY, no_proxy) at the upload
//   [about]    url        KMT3_ABOUT_URL
//   [about]    email      KMT3_ABOUT_EMAIL
//   [entry]    live_check KMT3_LIVE_CHECK (on by default; 0, off, no, false, нет turn it off)
Settings loadSettings(const ProgramFolder& folder);

// The settings' wait for the database lock held by a backup or restore of
// another copy, for the whole process (its progress listener kept).
void useDatabaseWait(const Settings& settings);

// A write past the file-size limit of the process fails like a write to a
// full disk, and is reported so, instead of killing the process (SIGXFSZ).
void ignoreFileSizeSignal();

}  // namespace kmt3::front
