// Typing a sale into a terminal on a pseudo-terminal, for tests and benchmarks that sell one
// sale after another.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "pty_harness.h"

namespace box::test {

// The sale total the register panel shows ("TOTAL SALE:  $    26.00" on row 11).
inline float shownSaleTotal(const PtyProcess& t) {
  const std::string text = t.text(11, 67, 10);
  const std::size_t dollar = text.find('$');
  return dollar == std::string::npos ? -1.0f : std::strtof(text.c_str() + dollar + 1, nullptr);
}

// Types a sale of mixed categories (`keys`, F1-F6) until the panel shows `total` and the print
// prompt. Keys dropped while the last sale printed are typed again once the panel is back at 0;
// a sale only part counted is cancelled with F7 and typed afresh.
// False after `timeoutMs` or once `stop` says so.
inline bool enterSale(PtyProcess& t, const std::vector<int>& keys, float total, int timeoutMs,
                      const std::function<bool()>& stop = {}) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto ready = [&] {
    return std::fabs(shownSaleTotal(t) - total) < 0.005f && t.text(14, 54, 8) == "SPACEBAR";
  };
  while (std::chrono::steady_clock::now() < until && !(stop && stop())) {
    if (ready()) return true;
    const float shown = shownSaleTotal(t);
    // F7 cancels only while the print prompt shows a sale being typed; without one it would
    // start the refund program.
    if (shown > 0.005f && t.text(14, 54, 8) == "SPACEBAR") {
      t.sendKey(kKeyF7);
      (void)t.waitUntil([&] { return shownSaleTotal(t) == 0.0f; }, 300);
      continue;
    }
    if (shown == 0.0f) {
      for (int key : keys) t.sendKey(key);
      // Time for every key to count before a part-counted sale is taken as one.
      (void)t.waitUntil(ready, 2000);
    } else {
      (void)t.waitUntil(ready, 300);
    }
  }
  return false;
}

}  // namespace box::test
