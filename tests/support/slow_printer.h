// A printer on a FIFO that takes bytes at a set pace, as a ticket printer works through its
// paper. The FIFO holds two pages (8 KiB), like a small printer's receive buffer: a program
// that writes faster waits until the printer has made room.
//
//   SlowPrinter lpt(dir / "lpt1", 660);            // about half a second per ticket
//   options.env = {{"LPT1", lpt.path().string()}};
//   ASSERT_TRUE(lpt.waitFor([](const std::string& b) { return b.size() > 100; }, 5000));
//
// Programs open the printer without blocking, which fails on a FIFO nobody reads; this one
// is read from the moment it is made until it is destroyed, across any number of opens and
// closes by the programs printing on it. A stalled printer stops taking bytes, as one that
// ran out of paper or was switched off: a program's writes then fill the FIFO and wait.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace box::test {

class SlowPrinter {
 public:
  // 0 bytes per second: takes bytes as fast as they come.
  SlowPrinter(std::filesystem::path fifo, std::size_t bytesPerSecond);
  ~SlowPrinter();  // stops reading and removes the FIFO
  SlowPrinter(const SlowPrinter&) = delete;
  SlowPrinter& operator=(const SlowPrinter&) = delete;

  // False when the FIFO could not be made; then nothing reads it.
  bool made() const { return reader_.joinable(); }
  const std::filesystem::path& path() const { return path_; }

  // Every byte taken so far.
  std::string bytes() const;
  // Takes no more bytes once `total` have been taken in all; stall() stops at once.
  void stallAt(std::size_t total);
  void stall();
  // Takes bytes again, at its pace.
  void resume();
  // Bytes written into the FIFO and not yet taken.
  std::size_t queued() const;
  // Waits until pred(bytes taken so far) holds or the time is up; whether it held.
  bool waitFor(const std::function<bool(const std::string&)>& pred, int timeoutMs) const;

 private:
  void read();

  std::filesystem::path path_;
  std::size_t rate_;
  int fd_ = -1;        // the reading end
  int keepOpen_ = -1;  // a writing end that never writes, so no close reads as the end
  int stop_[2] = {-1, -1};
  int wake_[2] = {-1, -1};  // a stall's limit changed
  std::size_t limit_ = static_cast<std::size_t>(-1);
  mutable std::mutex mutex_;
  mutable std::condition_variable taken_;
  std::string bytes_;
  std::thread reader_;
};

}  // namespace box::test
