#pragma once

#include <string>
#include <vector>

namespace kmt3 {

// The program's command line, each argument as UTF-8 text: on POSIX the
// bytes of argv as they came; on Windows the wide command line the system
// keeps (argv there is in the ANSI code page, which loses what it lacks:
// a Cyrillic folder name on a machine of another language).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Refuses (Failure, Usage) the first argument after the program's name
// that is no UTF-8 text: a name of bytes that are not (POSIX), or of UTF-16
// with a surrogate out of its pair (Windows). Turned into text it would
// name another file: the same name with "�" in place of what it held.
void requireTextArguments(const std::vector<std::string>& arguments);

// Lets what the program writes to a console be read as the UTF-8 it is, and
// its output be the same bytes on every system (Windows: the console's output
// code page, and standard output and error written as they are, without a
// "\r" added before each line break; elsewhere nothing to do).
void useUtf8Console();

}  // namespace kmt3
