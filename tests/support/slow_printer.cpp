#include "support/slow_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace box::test {

SlowPrinter::SlowPrinter(std::filesystem::path fifo, std::size_t bytesPerSecond)
    : path_(std::move(fifo)), rate_(bytesPerSecond) {
  if (mkfifo(path_.c_str(), 0600) != 0) return;
  fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ >= 0) keepOpen_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0 || keepOpen_ < 0 || pipe2(stop_, O_CLOEXEC) != 0 ||
      pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  // Two pages, so that a writer feels the printer's pace soon. With one page a writer waiting
  // in poll is woken only once the FIFO is quite empty, so it could not keep a printer busy.
  (void)fcntl(fd_, F_SETPIPE_SZ, 2 * static_cast<int>(sysconf(_SC_PAGESIZE)));
  reader_ = std::thread([this] { read(); });
}

SlowPrinter::~SlowPrinter() {
  if (reader_.joinable()) {
    const char c = 0;
    (void)!write(stop_[1], &c, 1);
    reader_.join();
  }
  for (int fd : {fd_, keepOpen_, stop_[0], stop_[1], wake_[0], wake_[1]})
    if (fd >= 0) close(fd);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

std::string SlowPrinter::bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

void SlowPrinter::stallAt(std::size_t total) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = total;
  }
  const char c = 0;
  (void)!write(wake_[1], &c, 1);
}

void SlowPrinter::stall() {
  std::lock_guard<std::mutex> lock(mutex_);
  limit_ = bytes_.size();
}

void SlowPrinter::resume() { stallAt(static_cast<std::size_t>(-1)); }

std::size_t SlowPrinter::queued() const {
  int n = 0;
  return fd_ >= 0 && ioctl(fd_, FIONREAD, &n) == 0 ? static_cast<std::size_t>(n) : 0;
}

bool SlowPrinter::waitFor(const std::function<bool(const std::string&)>& pred,
                          int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return taken_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(bytes_); });
}

// Reads a fiftieth of a second's worth at a time, then rests for as long as the printer
// would take to print what it read; a write to stop_ ends both the wait and the rest. While
// stalled it waits only for stop_ and wake_.
void SlowPrinter::read() {
  const std::size_t chunk = rate_ == 0 ? 4096 : rate_ / 50 + 1;
  std::string buf(chunk, '\0');
  for (;;) {
    std::size_t room = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      room = limit_ > bytes_.size() ? limit_ - bytes_.size() : 0;
    }
    pollfd fds[3] = {
        {stop_[0], POLLIN, 0}, {wake_[0], POLLIN, 0}, {room > 0 ? fd_ : -1, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (fds[1].revents != 0) {
      char c[16];
      while (::read(wake_[0], c, sizeof c) > 0) {
      }
      continue;
    }
    if (fds[2].revents == 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);  // a stall may have come meanwhile
      room = limit_ > bytes_.size() ? limit_ - bytes_.size() : 0;
    }
    if (room == 0) continue;
    const ssize_t n = ::read(fd_, buf.data(), std::min(chunk, room));
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    if (n <= 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_.append(buf.data(), static_cast<std::size_t>(n));
    }
    taken_.notify_all();
    if (rate_ == 0) continue;
    const long long ns =
        static_cast<long long>(n) * 1'000'000'000LL / static_cast<long long>(rate_);
    const timespec rest{static_cast<time_t>(ns / 1'000'000'000LL),
                        static_cast<long>(ns % 1'000'000'000LL)};
    pollfd stop{stop_[0], POLLIN, 0};
    if (ppoll(&stop, 1, &rest, nullptr) > 0) return;
  }
}

}  // namespace box::test
