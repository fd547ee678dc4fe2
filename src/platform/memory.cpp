#include "platform/memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace box {
namespace {

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// A "Name:   1234 kB" field of /proc/meminfo or /proc/self/status, in bytes; -1 when absent.
std::int64_t procField(const char* file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() &&
        line[name.size()] == ':') {
      std::istringstream fields(line.substr(name.size() + 1));
      std::int64_t kb = -1;
      fields >> kb;
      return kb < 0 ? -1 : kb * 1024;
    }
  }
  return -1;
}

// A number in a cgroup file; kNoLimit for "max", a missing file or a huge "unlimited" value.
std::int64_t cgroupNumber(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text) || text == "max") return kNoLimit;
  try {
    const long long v = std::stoll(text);
    return v >= (1LL << 60) ? kNoLimit : v;
  } catch (...) {
    return kNoLimit;
  }
}

// Room left under the memory cgroup this process belongs to (v2 unified or v1 memory).
std::int64_t cgroupRoom() {
  std::ifstream in("/proc/self/cgroup");
  std::int64_t room = kNoLimit;
  for (std::string line; std::getline(in, line);) {
    const std::size_t a = line.find(':');
    const std::size_t b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    const std::string path = line.substr(b + 1);
    std::string root;
    std::string maxFile;
    std::string useFile;
    if (controllers.empty()) {
      root = "/sys/fs/cgroup";
      maxFile = "memory.max";
      useFile = "memory.current";
    } else if (controllers == "memory") {
      root = "/sys/fs/cgroup/memory";
      maxFile = "memory.limit_in_bytes";
      useFile = "memory.usage_in_bytes";
    } else {
      continue;
    }
    // Inside a container the group's own path may not be visible: fall back to the root.
    for (const std::string& dir : {root + path, root}) {
      const std::int64_t max = cgroupNumber(dir + "/" + maxFile);
      if (max == kNoLimit) continue;
      const std::int64_t used = cgroupNumber(dir + "/" + useFile);
      room = std::min(room, used == kNoLimit ? max : std::max<std::int64_t>(0, max - used));
      break;
    }
  }
  return room;
}

std::int64_t rlimitRoom(int resource, const char* usedField) {
  rlimit lim{};
  if (getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return kNoLimit;
  const std::int64_t used = std::max<std::int64_t>(0, procField("/proc/self/status", usedField));
  const auto cap =
      static_cast<std::int64_t>(std::min<rlim_t>(lim.rlim_cur, static_cast<rlim_t>(kNoLimit)));
  return std::max<std::int64_t>(0, cap - used);
}

}  // namespace

std::int64_t freeMemoryBytes() {
  std::int64_t free = procField("/proc/meminfo", "MemAvailable");
  if (free < 0) free = procField("/proc/meminfo", "MemFree");
  if (free < 0) free = 0;
  free = std::min(free, rlimitRoom(RLIMIT_AS, "VmSize"));
  free = std::min(free, rlimitRoom(RLIMIT_DATA, "VmData"));
  free = std::min(free, cgroupRoom());
  return std::clamp<std::int64_t>(free, 0, kFreeMemoryCap);
}

}  // namespace box
