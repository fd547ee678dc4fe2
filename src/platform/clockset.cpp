#include "platform/clockset.h"

#include <dirent.h>
#include <sys/timex.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string_view>

namespace box {

namespace {

constexpr int kCapSysTime = 25;

// The first time daemon among the running processes, empty when none runs.
std::string runningTimeDaemon() {
  static constexpr std::string_view kDaemons[] = {"systemd-timesyn", "chronyd", "ntpd", "openntpd",
                                                  "timesyncd"};
  DIR* proc = opendir("/proc");
  if (!proc) return {};
  std::string found;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream comm(std::string("/proc/") + e->d_name + "/comm");
    std::string name;
    if (!std::getline(comm, name)) continue;
    for (std::string_view d : kDaemons) {
      if (name == d) {
        found = name == "systemd-timesyn" ? "systemd-timesyncd" : name;
        break;
      }
    }
    if (!found.empty()) break;
  }
  closedir(proc);
  return found;
}

// Whether the kernel clock is kept synchronised (by a time daemon here or on the host).
bool kernelClockSynchronised() {
  timex tx{};
  const int state = adjtimex(&tx);
  return state != -1 && state != TIME_ERROR && (tx.status & STA_UNSYNC) == 0;
}

bool mayChangeTime() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) != 0) continue;
    const unsigned long long caps = std::strtoull(line.c_str() + 7, nullptr, 16);
    return (caps >> kCapSysTime) & 1ULL;
  }
  return false;
}

std::tm toTm(const DateTime& d) {
  std::tm t{};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  t.tm_hour = d.hour;
  t.tm_min = d.minute;
  t.tm_sec = d.second;
  t.tm_isdst = -1;
  return t;
}

}  // namespace

std::string systemClockRefusal() {
  const std::string daemon = runningTimeDaemon();
  if (!daemon.empty())
    return "Network time keeps this PC's clock (" + daemon +
           " is running): it sets itself, so it is not changed here.";
  if (kernelClockSynchronised())
    return "Network time keeps this PC's clock (the system clock is synchronised): it sets "
           "itself, so it is not changed here.";
  if (!mayChangeTime())
    return "This program is not allowed to set the clock: it needs the capability to set the "
           "time (CAP_SYS_TIME). Ask the administrator to set the date and time.";
  return {};
}

Status setSystemClock(const DateTime& local) {
  std::tm t = toTm(local);
  const std::time_t when = std::mktime(&t);
  if (when == static_cast<std::time_t>(-1) || t.tm_mday != local.day || t.tm_hour != local.hour)
    return ErrorCode::InvalidArgument;
  const timespec ts{when, 0};
  if (clock_settime(CLOCK_REALTIME, &ts) != 0)
    return errno == EPERM ? ErrorCode::AccessDenied : ErrorCode::InvalidArgument;
  return Status::ok();
}

std::string localZoneText(const DateTime& local) {
  std::tm t = toTm(local);
  if (std::mktime(&t) == static_cast<std::time_t>(-1)) return {};
  char name[64] = {};
  char offset[48] = {};
  std::strftime(name, sizeof name, "%Z", &t);
  const long off = t.tm_gmtoff;
  const long a = off < 0 ? -off : off;
  std::snprintf(offset, sizeof offset, "UTC%c%02ld:%02ld", off < 0 ? '-' : '+', a / 3600,
                (a % 3600) / 60);
  return std::string(name) + ", " + offset;
}

}  // namespace box
