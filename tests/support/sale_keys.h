// Typing a sale into a terminal on a pseudo-terminal, for tests and benchmarks that sell one
// sale after another.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "console/keys.h"
#include "pty_harness.h"

namespace box::test {

// The sale total the register panel shows ("TOTAL SALE:  $    26.00" on row 11).
inline float shownSaleTotal(const PtyProcess& t) {
  const std::string text = t.text(11, 67, 10);
  const std::size_t dollar = text.find('$');
  return dollar == std::string::npos ? -1.0f : std::strtof(text.c_str() + dollar + 1, nullptr);
}

// Types `tickets` tickets of category 1 (F1, priced `price`) and waits for the print prompt.
// A terminal drops the keys typed while it still prints the last sale, so the keys that did
// not count are typed again until the panel shows them all. False after `timeoutMs` or once
// `stop` says so.
inline bool enterCategoryOneSale(PtyProcess& t, int tickets, float price, int timeoutMs,
                                 const std::function<bool()>& stop = {}) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto counted = [&] {
    const float shown = shownSaleTotal(t);
    return shown < 0 ? -1 : static_cast<int>(std::lround(shown / price));
  };
  while (std::chrono::steady_clock::now() < until && !(stop && stop())) {
    const int have = counted();
    if (have == tickets && t.text(14, 54, 8) == "SPACEBAR") return true;
    if (have >= 0 && have < tickets)
      for (int k = have; k < tickets; ++k) t.sendKey(kKeyF1);
    (void)t.waitUntil([&] { return counted() == tickets && t.text(14, 54, 8) == "SPACEBAR"; }, 150);
  }
  return false;
}

}  // namespace box::test
