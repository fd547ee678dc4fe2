// Child programs and restarting in place.
//
// Programs are looked up in the running program's own directory first, then on PATH, never in
// the current directory: that holds the shared data and every station can write there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace box {

// Directory of the running program (from /proc/self/exe); empty when unknown.
std::string ownProgramDir();

// Full path of an executable program, or empty when not found. A name is tried as written,
// then in lower case, then in upper case (DOS names carry no case). Relative PATH entries are
// skipped, since they would name the current directory; a name with a slash is accepted only
// as an absolute path.
std::string findProgram(std::string_view name);

// One word for /bin/sh, taken literally: a path or an argument with blanks or quotes in it.
std::string shellQuote(std::string_view word);

// Translates a DOS command line into a /bin/sh command (see process.cpp for the table).
std::string translateDosCommand(std::string_view dosCommand);

// Runs a shell command through /bin/sh -c and waits for it. Returns its exit status, or 128 +
// the signal number that ended it. The caller suspends its console around the call. While the
// child runs, this program ignores the terminal's interrupt and quit keys, as a shell does.
Result<int> runChild(std::string_view shellCommand);

// runChild(translateDosCommand(dosCommand)).
Result<int> runDosCommand(std::string_view dosCommand);

// Runs `program` (found with findProgram unless it is a path) in place of this program, with
// args as its arguments after argv[0]. Returns only on failure.
Status replaceWith(std::string_view program, const std::vector<std::string>& args);

// The operating system's version line, as the VER command shows it ("Linux 6.1.0-18-amd64"),
// for screens that draw it themselves instead of running VER.
std::string systemVersionLine();

}  // namespace box
