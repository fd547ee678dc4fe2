#include "platform/dosname.h"

#include <cerrno>
#include <vector>

#include "platform/syscalls.h"

namespace box {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return true;
}

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// The entry of `dir` equal to `name` without regard to case; when several differ only in case,
// the smallest by byte order, so every station picks the same one. Empty when there is none.
std::string scanFor(const std::string& dir, std::string_view name) {
  DIR* d = sys::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (struct dirent* e = sys::readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (sameIgnoringCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  sys::closedir(d);
  return best;
}

}  // namespace

std::string resolveDosPath(std::string_view dosName) {
  std::string_view rest = dosName;
  std::string base;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);  // the drive: the current directory stands for its root
  }
  if (!rest.empty() && rest.front() == '/') base = "/";  // a host path

  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '\\' || rest[i] == '/') {
      std::string_view part = rest.substr(start, i - start);
      if (!part.empty() && part != ".") parts.push_back(part);
      start = i + 1;
    }
  }

  bool missing = false;  // once a component is missing, the rest cannot exist either
  for (std::string_view part : parts) {
    if (part == "..") {
      base = join(base, part);
      continue;
    }
    if (!missing) {
      std::string candidate = join(base, part);
      struct stat st {};
      if (sys::stat(candidate.c_str(), &st) == 0) {
        base = std::move(candidate);
        continue;
      }
      std::string found = scanFor(base, part);
      if (!found.empty()) {
        base = join(base, found);
        continue;
      }
      missing = true;
    }
    base = join(base, upperAscii(part));
  }
  return base.empty() ? std::string(".") : base;
}

}  // namespace box
