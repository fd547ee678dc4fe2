// A private data directory for the file-reading targets: made once per fuzzing process, and
// each input written into it as the file under test.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace box::fuzz {

inline void enterSite() {
  static bool entered = false;
  if (entered) return;
  char tmpl[] = "/tmp/box-fuzz-XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0 || mkdir("data", 0755) != 0) std::abort();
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
