#include "datafiles/termlock.h"

namespace box {

Result<TerminalLock> TerminalLock::acquire() {
  // Tried once: a second copy of the terminal must be refused, not wait.
  Result<File> f = File::openLocked(kTerminalLockFile, OpenMode::Record, LockWait::Try);
  if (!f) return f.code();
  return TerminalLock(std::move(*f));
}

Status TerminalLock::release() { return file_.close(); }

Result<bool> terminalLoggedIn() { return lockConflict(kTerminalLockFile); }

}  // namespace box
