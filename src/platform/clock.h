// The system date and time, behind one small interface so tests can set the day and hour.
#pragma once

#include <cstdint>

namespace box {

struct DateTime {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// One PC clock tick is 1/18.2 s; tones and short waits are given in ticks.
inline constexpr double kTicksPerSecond = 18.2;
inline constexpr std::int64_t ticksToMs(double ticks) {
  return static_cast<std::int64_t>(ticks * 1000.0 / kTicksPerSecond + 0.5);
}

class Clock {
 public:
  virtual ~Clock() = default;
  // Local wall-clock date and time.
  virtual DateTime now() const = 0;
  // Milliseconds on a clock that never jumps; deadlines of timers are taken on it.
  virtual std::int64_t monotonicMs() const = 0;
};

class SystemClock final : public Clock {
 public:
  DateTime now() const override;
  std::int64_t monotonicMs() const override;
};

// The process-wide real clock.
Clock& systemClock();

// A clock that moves only when told to: wall time and monotonic time advance together.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(DateTime start = {}) : start_(start) {}
  DateTime now() const override;
  std::int64_t monotonicMs() const override { return elapsedMs_; }

  void set(DateTime when) {
    start_ = when;
    elapsedMs_ = 0;
  }
  void advanceMs(std::int64_t ms) { elapsedMs_ += ms; }

 private:
  DateTime start_;
  std::int64_t elapsedMs_ = 0;
};

// Days since 1970-01-01 for a civil date, and back (proleptic Gregorian).
std::int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(std::int64_t days, int& year, int& month, int& day);

}  // namespace box
