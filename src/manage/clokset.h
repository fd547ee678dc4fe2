// CLOKSET: shows the PC's date, time and time zone and sets a new date and time where the
// system lets this program, then says what a new date means for the sales day.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/error.h"

namespace box {

class Console;

// The system clock as the clock program sees it; tests give a double, so they never touch
// the real clock.
class ClockSetter {
 public:
  virtual ~ClockSetter() = default;
  virtual DateTime now() const = 0;
  virtual std::string zone(const DateTime& local) const = 0;
  // Why the clock cannot be set here (network time keeps it, no right to set it); empty
  // when it can.
  virtual std::string refusal() const = 0;
  virtual Status set(const DateTime& local) = 0;
};

// The PC's own clock (platform/clockset.h).
class SystemClockSetter final : public ClockSetter {
 public:
  DateTime now() const override;
  std::string zone(const DateTime& local) const override;
  std::string refusal() const override;
  Status set(const DateTime& local) override;
};

void runClockSet(Console& console, ClockSetter& clock);

// "mm-dd-yyyy" and "hh:mm" (24-hour), each as typed; nothing when the text is not one.
// Years 1980-2099, the years the terminal's dates and day names cover.
std::optional<DateTime> parseDate(std::string_view mmddyyyy);
std::optional<DateTime> parseTime(std::string_view hhmm);
std::string checkDate(std::string_view typed);  // the reason, "" when good
std::string checkTime(std::string_view typed);

}  // namespace box
