#include "menu/launcher.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace box {

std::string SystemLauncher::find(std::string_view program) { return findProgram(program); }

Result<int> SystemLauncher::run(const std::string& path) { return runChild(shellQuote(path)); }

Status SystemLauncher::replace(const std::string& path) { return replaceWith(path, {}); }

Result<int> SystemLauncher::runDos(std::string_view dosCommand) {
  return runDosCommand(dosCommand);
}

Result<int> SystemLauncher::runShell() {
  // The operator is told to type EXIT, as a DOS prompt takes it in any case; a POSIX shell
  // only knows "exit", so the shell reads a start-up file that teaches it the other spelling.
  char rcPath[] = "/tmp/korvelt-shell-XXXXXX";
  const int fd = mkstemp(rcPath);
  std::string command = "exec /bin/sh -i";
  if (fd >= 0) {
    static constexpr char kRc[] = "EXIT() { exit \"$@\"; }\nExit() { exit \"$@\"; }\n";
    const bool written = ::write(fd, kRc, sizeof kRc - 1) == static_cast<ssize_t>(sizeof kRc - 1);
    ::close(fd);
    if (written) command = "ENV=" + shellQuote(rcPath) + " " + command;
  }
  Result<int> status = runChild(command);
  if (fd >= 0) ::unlink(rcPath);
  return status;
}

void SystemLauncher::say(std::string_view text) {
  // Yellow on black, then the terminal's own colours again.
  std::fputs("\x1b[0;1;33;40m", stdout);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputs("\x1b[0m", stdout);
  std::fflush(stdout);
}

}  // namespace box
