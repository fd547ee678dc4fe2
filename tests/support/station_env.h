// BOX_STATION set for one test in this test process only, and put back as it was afterwards.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace box::test {

class ScopedStation {
 public:
  explicit ScopedStation(const char* value) {
    if (const char* old = getenv("BOX_STATION")) old_ = old;
    if (value)
      setenv("BOX_STATION", value, 1);
    else
      unsetenv("BOX_STATION");
  }
  ~ScopedStation() {
    if (old_)
      setenv("BOX_STATION", old_->c_str(), 1);
    else
      unsetenv("BOX_STATION");
  }
  ScopedStation(const ScopedStation&) = delete;
  ScopedStation& operator=(const ScopedStation&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace box::test
