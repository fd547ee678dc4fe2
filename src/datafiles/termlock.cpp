/*
 * Holds a terminal's lock file open as the sign that the terminal is running, and takes all of
 * them together for work on the whole site. The site version builds on the single lock and ends
 * with either every lock or none. Callers must therefore look at the list of logged-in terminals
 * even when the result is a success.
 */
#include "datafiles/termlock.h"

namespace box {

Result<TerminalLock> TerminalLock::acquire(int station) {
  // Tried once: a second copy of the terminal must be refused, not wait.
  Result<File> f = File::openLocked(terminalLockFileName(station), OpenMode::Record, LockWait::Try);
  if (!f) return f.code();
  return TerminalLock(std::move(*f));
}

Status TerminalLock::release() { return file_.close(); }

Result<SiteLock> SiteLock::acquire(int* failed) {
  SiteLock site;
  std::vector<TerminalLock> locks;
  for (int n = 1; n <= kStationCount; ++n) {
    Result<TerminalLock> lock = TerminalLock::acquire(n);
    if (lock) {
      locks.push_back(std::move(*lock));
    } else if (lock.code() == ErrorCode::PermissionDenied) {
      // A lock held elsewhere does not end the loop, so the list names every busy terminal and not
      // just the first.
      site.loggedIn_.push_back(n);
    } else {
      if (failed) *failed = n;
      return lock.code();  // the locks taken so far go with `locks`
    }
  }
  // Otherwise the locks stay in the local vector and are released when it is destroyed on return.
  if (site.loggedIn_.empty()) site.locks_ = std::move(locks);
  return site;
}

Status SiteLock::release() {
  Status first;
  for (TerminalLock& l : locks_) {
    const Status st = l.release();
    // A failure does not stop the release of the remaining locks; the first one is reported.
    if (first && !st) first = st;
  }
  locks_.clear();
  return first;
}

std::string loggedInText(const std::vector<int>& stations) {
  if (stations.size() == 1) return "Terminal " + std::to_string(stations[0]) + " is logged in.";
  std::string text = "Terminals ";
  for (std::size_t i = 0; i < stations.size(); ++i) {
    if (i > 0) text += i + 1 == stations.size() ? " and " : ", ";
    text += std::to_string(stations[i]);
  }
  return text + " are logged in.";
}

Result<bool> terminalLoggedIn(int station) { return lockConflict(terminalLockFileName(station)); }

}  // namespace box
