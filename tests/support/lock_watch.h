// Whether another process sleeps in the kernel waiting for a file lock, read from outside.
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace box::test {

// The process's system call as /proc shows it: fcntl with F_OFD_SETLKW.
inline bool waitsForLock(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long nr = -1;
  std::string fd, cmd;
  in >> nr >> fd >> cmd;
  return nr == SYS_fcntl && std::strtol(cmd.c_str(), nullptr, 16) == F_OFD_SETLKW;
}

}  // namespace box::test
