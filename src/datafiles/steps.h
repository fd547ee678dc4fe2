// Private helpers of the data-file readers.
#pragma once

#include <string>
#include <string_view>

#include "platform/dosname.h"
#include "platform/error.h"

namespace box::steps {

// Keeps the failure a caller most needs to see over several steps: the first one, unless a
// later step failed worse than a missing or short file.
inline void note(Status& kept, Status st) {
  if (st) return;
  const auto mild = [](Status s) {
    return s.is(ErrorCode::FileNotFound) || s.is(ErrorCode::ReadPastEnd);
  };
  if (kept.isOk() || (mild(kept) && !mild(st))) kept = st;
}

inline bool validFeature(int n) { return n >= 1 && n <= 12; }

inline std::string trimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
  return std::string(s.substr(0, n));
}

using box::upperAscii;

}  // namespace box::steps
