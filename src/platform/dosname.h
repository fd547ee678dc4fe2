// DOS file names on a Linux disk.
//
// The programs name their files as DOS does ("data\SEAT3.DAT", "data\station1.dat"), without
// regard to case. On a case-sensitive disk each component is matched without regard to case:
// the name as written is tried first (one stat), and only on a miss is the directory scanned.
// A component that does not exist yet (a file about to be created) is given in upper case, the
// way DOS stores a new name, so that every spelling finds it again later.
//
// Roots: a DOS drive prefix ("C:") and a leading backslash are dropped, so "C:\SYSTEM.LOG" and
// "\SYSTEM.LOG" name SYSTEM.LOG of the current directory, which stands for the root of the
// station's drive. A name starting with a forward slash is a host path and stays absolute (its
// components are still matched without regard to case).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace box {

// Host path for a DOS name, relative to the current directory unless the name is a host path.
// A name found before costs one stat (that it is still there) and no directory scan.
std::string resolveDosPath(std::string_view dosName);

// Opens a DOS name as open(2) would (flags, mode; -1 and errno on failure) without a stat: by
// the path found before, and only when that open finds nothing (ENOENT) by a fresh lookup and
// one more open. With O_CREAT a name found before is opened without it first, so that a file
// made anew in another spelling meanwhile is opened rather than given a twin. `hostPath`
// gets the path opened, or last tried.
int openDosPath(std::string_view dosName, int flags, mode_t mode, std::string& hostPath);
// The same with an open of the caller's own (`open` takes the host path and whether it is the
// path found before, and gives a descriptor, or -1 and errno): the path found before is tried
// first, without a stat, and only an ENOENT or ENOTDIR from it looks the name up afresh for
// one more try. An open may create a file only on the path looked up afresh.
int openDosName(std::string_view dosName, std::string& hostPath,
                const std::function<int(const std::string&, bool)>& open);

// What a DOS name is known by in this process: the current directory and the name as
// written (empty when the current directory cannot be told).
std::string dosNameKey(std::string_view dosName);

// Upper case as DOS folds names: only a-z change; code page 437 letters above 127 stay.
inline char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upperAscii(c);
  return out;
}

}  // namespace box
