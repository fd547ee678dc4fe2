// data\vendr1.dat, the lock file of terminal 1: held open and locked whole for a terminal's
// whole run, so a second copy of the terminal is refused and the menu's status board can see
// that terminal 1 is logged in. Its contents are never read or written.
#pragma once

#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/file.h"

namespace box {

inline constexpr std::string_view kTerminalLockFile = "data\\VENDR1.DAT";

class TerminalLock {
 public:
  TerminalLock() = default;
  // Opens the file as a record file (created when missing) and tries the whole-file lock
  // once: another holder gives PermissionDenied (70).
  static Result<TerminalLock> acquire();
  // Unlocks and closes; also done when a lock still held is destroyed.
  Status release();
  bool held() const { return file_.isOpen(); }
  File& file() { return file_; }

 private:
  explicit TerminalLock(File f) : file_(std::move(f)) {}
  File file_;
};

// Whether some process holds the terminal lock (takes none).
Result<bool> terminalLoggedIn();

}  // namespace box
