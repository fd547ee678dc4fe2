// Free memory as the system reports it to the operator.
#pragma once

#include <cstdint>

namespace box {

// Largest figure reported: the screens show free memory in thousands in a six-position field,
// so 999,999,999 bytes (999999 k) is the most that fits.
inline constexpr std::int64_t kFreeMemoryCap = 999'999'999;

// Bytes this program could still obtain: MemAvailable of /proc/meminfo, lowered by the room
// left under RLIMIT_AS and RLIMIT_DATA and under the memory cgroup's limit; 0..kFreeMemoryCap.
std::int64_t freeMemoryBytes();

}  // namespace box
