#pragma once

#include "core/platform/program_folder.h"
#include "core/platform/settings.h"

#include <QString>

namespace kmt3::front {

// The program folder: --dir PATH when given, else the environment's
// KMT3_HOME, else the folder of the executable.
ProgramFolder resolveProgramFolder(const QString& dirOption, const QString& executableDir);

// Settings from "kmt3.ini" in the program folder (every value the raw text
// after "=", see IniFile), each key overridable by an environment variable
// (its value as it stands):
//   [database] password   KMT3_DB_PASSWORD
//   [archive]  password   KMT3_ARCHIVE_PASSWORD
//   [server]   url        KMT3_SERVER_URL
//   [server]   connect_timeout, timeout (seconds)
//                         KMT3_SERVER_CONNECT_TIMEOUT, KMT3_SERVER_TIMEOUT
//   [proxy]    server     KMT3_PROXY; with neither, the environment's proxy
//                         variables (http_proxy, HTTP_PROXY, https_proxy,
//                         HTTPS_PROXY, ALL_PROXY, no_proxy) at the upload
//   [about]    url        KMT3_ABOUT_URL
//   [about]    email      KMT3_ABOUT_EMAIL
Settings loadSettings(const ProgramFolder& folder);

// A write past the file-size limit of the process fails like a write to a
// full disk, and is reported so, instead of killing the process (SIGXFSZ).
void ignoreFileSizeSignal();

}  // namespace kmt3::front
