// The pole display for the sale tests: a pseudo-terminal whose other side stands in for the
// pole's serial port COM1, and whose master side shows what reached the display.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace box::test {

class PoleDisplay {
 public:
  PoleDisplay() = default;
  PoleDisplay(const PoleDisplay&) = delete;
  PoleDisplay& operator=(const PoleDisplay&) = delete;
  ~PoleDisplay() { close(); }

  // Opens the pseudo-terminal and points COM1 at it; a fatal test failure when it cannot.
  void open() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    setenv("COM1", ptsname(master_), 1);
  }

  void close() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // What reached the display since the last look.
  std::string shown() {
    std::string out;
    char buf[512];
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, 50) > 0) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
};

}  // namespace box::test
