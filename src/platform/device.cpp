#include "platform/device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "platform/syscalls.h"

namespace box {
namespace {

bool exists(const char* path) {
  struct stat st {};
  return sys::stat(path, &st) == 0;
}

// A vanished reader (a FIFO whose reader ended) must give EPIPE, not end the program with
// SIGPIPE. A handler that does nothing does that for every write at the cost of one call per
// program, and unlike an ignored signal it is not handed on to the programs we start.
void onSigpipe(int) {}

void catchSigpipe() {
  static const bool caught = [] {
    struct sigaction sa {};
    sa.sa_handler = onSigpipe;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // Only when nobody chose a disposition of their own.
    struct sigaction old {};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
      sigaction(SIGPIPE, &sa, nullptr);
    return true;
  }();
  (void)caught;
}

}  // namespace

std::string deviceHostPath(std::string_view deviceName) {
  const std::string name = upperAscii(deviceName);
  if (name != "LPT1" && name != "COM1" && name != "COM2") return {};
  if (const char* env = std::getenv(name.c_str()); env != nullptr && *env != '\0') return env;
  if (name == "LPT1") return exists("/dev/usb/lp0") ? "/dev/usb/lp0" : "/dev/lp0";
  return name == "COM1" ? "/dev/ttyS0" : "/dev/ttyS1";
}

Device::~Device() { (void)close(); }

Device::Device(Device&& other) noexcept
    : fd_(other.fd_),
      tty_(other.tty_),
      lpStatus_(other.lpStatus_),
      timeoutMs_(other.timeoutMs_),
      hostPath_(std::move(other.hostPath_)) {
  other.fd_ = -1;
}

Device& Device::operator=(Device&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = other.fd_;
    tty_ = other.tty_;
    lpStatus_ = other.lpStatus_;
    timeoutMs_ = other.timeoutMs_;
    hostPath_ = std::move(other.hostPath_);
    other.fd_ = -1;
  }
  return *this;
}

Result<Device> Device::openPath(const std::string& hostPath) {
  if (hostPath.empty()) return ErrorCode::DeviceUnavailable;
  catchSigpipe();
  Device d;
  d.hostPath_ = hostPath;
  // Non-blocking: an open of a FIFO without a reader fails at once (ENXIO) instead of
  // hanging, and writes can be given a deadline.
  int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  struct stat st {};
  const bool found = sys::stat(hostPath.c_str(), &st) == 0;
  if (found && S_ISREG(st.st_mode)) {
    flags |= O_APPEND;  // a capture file keeps every byte of every run
  } else if (!found && errno == ENOENT && hostPath.rfind("/dev/", 0) != 0) {
    flags |= O_APPEND | O_CREAT;  // a capture file named by the variable is started
  }
  int fd;
  do {
    fd = sys::open(hostPath.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return codeFromErrno(errno, IoContext::DeviceOpen);
  d.fd_ = fd;
  d.tty_ = isatty(fd) == 1;
  if (!d.tty_ && sys::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
    int status = 0;
    d.lpStatus_ = sys::ioctl(fd, LPGETSTATUS, &status) == 0;
  }
  return d;
}

// After the deadline: the printer's status lines, where it reports them, tell why it stopped.
Status Device::faultAfterTimeout() {
  if (lpStatus_) {
    int status = 0;
    if (sys::ioctl(fd_, LPGETSTATUS, &status) == 0) {
      if ((status & LP_POUTPA) != 0) return ErrorCode::OutOfPaper;
      if ((status & LP_PSELECD) == 0) return ErrorCode::DeviceFault;  // off line
    }
  }
  return ErrorCode::DeviceTimeout;
}

Status Device::write(std::string_view bytes, std::size_t& accepted) {
  accepted = 0;
  if (fd_ < 0) return ErrorCode::BadFile;
  Clock& clock = systemClock();
  // The deadline counts from the last byte the device took: a slow printer that keeps
  // taking bytes is not timed out.
  std::int64_t deadline = clock.monotonicMs() + timeoutMs_;
  bool hungUp = false;
  while (accepted < bytes.size()) {
    const ssize_t n = sys::write(fd_, bytes.data() + accepted, bytes.size() - accepted);
    if (n > 0) {
      accepted += static_cast<std::size_t>(n);
      deadline = clock.monotonicMs() + timeoutMs_;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      const int err = errno;
      if (err == EIO && lpStatus_) {
        int status = 0;
        if (sys::ioctl(fd_, LPGETSTATUS, &status) == 0 && (status & LP_POUTPA) != 0) {
          return ErrorCode::OutOfPaper;
        }
      }
      return codeFromErrno(err, IoContext::DeviceWrite);
    }
    if (hungUp) return ErrorCode::DeviceFault;  // the other side is gone but says nothing
    const std::int64_t left = deadline - clock.monotonicMs();
    if (left <= 0) return faultAfterTimeout();
    beforeBlockingWait();
    pollfd pfd{fd_, POLLOUT, 0};
    const int rc = sys::poll(&pfd, 1, static_cast<int>(left));
    if (rc < 0 && errno != EINTR) return codeFromErrno(errno, IoContext::DeviceWrite);
    if (rc > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) hungUp = true;
  }
  return Status::ok();
}

Status Device::write(std::string_view bytes) {
  std::size_t accepted = 0;
  return write(bytes, accepted);
}

Status Device::close() {
  if (fd_ < 0) return Status::ok();
  const int rc = sys::close(fd_);
  fd_ = -1;
  if (rc < 0 && errno != EINTR) return codeFromErrno(errno, IoContext::DeviceWrite);
  return Status::ok();
}

Result<Printer> Printer::open() {
  Result<Device> d = Device::openPath(deviceHostPath("LPT1"));
  if (!d) return d.status();
  Printer p;
  p.dev_ = std::move(*d);
  return p;
}

Result<SerialPort> SerialPort::open(int port) {
  if (port != 1 && port != 2) return ErrorCode::InvalidArgument;
  Result<Device> d = Device::openPath(deviceHostPath(port == 1 ? "COM1" : "COM2"));
  if (!d) return d.status();
  if (d->isTty()) {
    // 9600 baud, no parity, 8 data bits, 1 stop bit, raw bytes, no modem or flow control.
    termios t{};
    if (sys::tcgetattr(d->fd(), &t) < 0) return codeFromErrno(errno, IoContext::DeviceOpen);
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    if (sys::tcsetattr(d->fd(), TCSANOW, &t) < 0)
      return codeFromErrno(errno, IoContext::DeviceOpen);
  }
  SerialPort s;
  s.dev_ = std::move(*d);
  return s;
}

}  // namespace box
