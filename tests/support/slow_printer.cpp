#include "support/slow_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace box::test {

SlowPrinter::SlowPrinter(std::filesystem::path fifo, std::size_t bytesPerSecond)
    : path_(std::move(fifo)), rate_(bytesPerSecond) {
  if (mkfifo(path_.c_str(), 0600) != 0) return;
  fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ >= 0) keepOpen_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0 || keepOpen_ < 0 || pipe2(stop_, O_CLOEXEC) != 0) return;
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
  for (int fd : {fd_, keepOpen_, stop_[0], stop_[1]})
    if (fd >= 0) close(fd);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

std::string SlowPrinter::bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

bool SlowPrinter::waitFor(const std::function<bool(const std::string&)>& pred,
                          int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return taken_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(bytes_); });
}

// Reads a fiftieth of a second's worth at a time, then rests for as long as the printer
// would take to print what it read; a write to stop_ ends both the wait and the rest.
void SlowPrinter::read() {
  const std::size_t chunk = rate_ == 0 ? 4096 : rate_ / 50 + 1;
  std::string buf(chunk, '\0');
  for (;;) {
    pollfd fds[2] = {{stop_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    const ssize_t n = ::read(fd_, buf.data(), chunk);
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
