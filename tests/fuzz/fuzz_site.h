// A private data directory for the file-reading targets: made once per fuzzing process, and
// each input written into it as the file under test.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace box::fuzz {

inline char siteDir[] = "/tmp/box-fuzz-XXXXXX";

// Removed when the process ends normally; a crash leaves it beside its input for a look.
inline void removeSite() {
  std::error_code ec;
  std::filesystem::remove_all(siteDir, ec);
}

inline void enterSite() {
  static bool entered = false;
  if (entered) return;
  if (!mkdtemp(siteDir) || chdir(siteDir) != 0 || mkdir("data", 0755) != 0) std::abort();
  std::atexit(removeSite);
  entered = true;
}

// Writes `bytes` to the host file `path` (relative to the site), replacing it.
inline void putFile(const char* path, std::string_view bytes) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace box::fuzz
