#include "platform/clock.h"

#include <ctime>

namespace box {

DateTime SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return DateTime{local.tm_year + 1900,
                  local.tm_mon + 1,
                  local.tm_mday,
                  local.tm_hour,
                  local.tm_min,
                  local.tm_sec,
                  static_cast<int>(ts.tv_nsec / 1000000)};
}

std::int64_t SystemClock::monotonicMs() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

std::int64_t daysFromCivil(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<int>(days - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400) + (month <= 2 ? 1 : 0);
}

DateTime FakeClock::now() const {
  std::int64_t totalMs = static_cast<std::int64_t>(start_.hour) * 3600000 + start_.minute * 60000 +
                         start_.second * 1000 + start_.millisecond + elapsedMs_;
  std::int64_t days = daysFromCivil(start_.year, start_.month, start_.day) + totalMs / 86400000;
  totalMs %= 86400000;
  DateTime out;
  civilFromDays(days, out.year, out.month, out.day);
  out.hour = static_cast<int>(totalMs / 3600000);
  out.minute = static_cast<int>(totalMs / 60000 % 60);
  out.second = static_cast<int>(totalMs / 1000 % 60);
  out.millisecond = static_cast<int>(totalMs % 1000);
  return out;
}

}  // namespace box
