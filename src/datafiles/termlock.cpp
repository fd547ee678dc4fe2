#include "datafiles/termlock.h"

namespace box {

Result<TerminalLock> TerminalLock::acquire() {
  Result<File> f = File::open(kTerminalLockFile, OpenMode::Record);
  if (!f) return f.code();
  // Tried once: a second copy of the terminal must be refused, not wait.
  if (Status st = f->lockWhole(LockWait::Try); !st) {
    (void)f->close();
    return st;
  }
  return TerminalLock(std::move(*f));
}

Status TerminalLock::release() {
  if (!file_.isOpen()) return Status::ok();
  Status st = file_.unlockWhole();
  const Status closed = file_.close();
  return st ? closed : st;
}

Result<bool> terminalLoggedIn() { return lockConflict(kTerminalLockFile); }

}  // namespace box
