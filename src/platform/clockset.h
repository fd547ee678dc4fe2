// Setting the PC's system clock, and finding out first whether this program may.
//
// Only the clock program calls these; tests never do (it takes a ClockSetter double).
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/error.h"

namespace box {

// Why the clock cannot be set from here, in words for the operator; empty when it can:
//   - network time keeps the clock: a time daemon runs (systemd-timesyncd, chronyd, ntpd), or
//     the kernel clock is synchronised (what timedatectl reports as NTPSynchronized);
//   - the program lacks the capability to set the time (CAP_SYS_TIME).
std::string systemClockRefusal();

// Sets the wall clock to a local date and time (seconds 0). AccessDenied when the system
// refuses, InvalidArgument for a time the local zone does not have.
Status setSystemClock(const DateTime& local);

// The local time zone as "CET, UTC+01:00" for the given local time.
std::string localZoneText(const DateTime& local);

}  // namespace box
