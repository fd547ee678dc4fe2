// data\vendrN.dat, the lock file of terminal N: held open and locked whole for a terminal's
// whole run, so a second copy of the terminal is refused and the menu's status board can see
// that terminal N is logged in. Its contents are never read or written.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafiles/station.h"
#include "platform/error.h"
#include "platform/file.h"

namespace box {

class TerminalLock {
 public:
  TerminalLock() = default;
  // Opens the file as a record file (created when missing) and tries the whole-file lock
  // once: another holder gives PermissionDenied (70).
  static Result<TerminalLock> acquire(int station = stationNumber());
  // Unlocks and closes; also done when a lock still held is destroyed.
  Status release();
  bool held() const { return file_.isOpen(); }
  File& file() { return file_; }

 private:
  explicit TerminalLock(File f) : file_(std::move(f)) {}
  File file_;
};

// Every terminal's lock at once, for the day programs that change what all terminals use.
// Each lock is tried once (a missing lock file is made); when any terminal is logged in,
// loggedIn() names them and nothing is held. A lock file that cannot be opened at all gives
// its error, and `failed` that terminal's number.
class SiteLock {
 public:
  SiteLock() = default;
  static Result<SiteLock> acquire(int* failed = nullptr);
  const std::vector<int>& loggedIn() const { return loggedIn_; }
  bool held() const { return !locks_.empty(); }
  Status release();

 private:
  std::vector<TerminalLock> locks_;
  std::vector<int> loggedIn_;
};
// "Terminal 2 is logged in.", "Terminals 1 and 2 are logged in.", "Terminals 1, 2 and 5 ...".
std::string loggedInText(const std::vector<int>& stations);

// Whether some process holds terminal n's lock (takes none).
Result<bool> terminalLoggedIn(int station = stationNumber());

}  // namespace box
