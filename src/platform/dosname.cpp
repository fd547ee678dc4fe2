#include "platform/dosname.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <unordered_map>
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

// Every name this process has found, by the directory it was resolved from and the name as
// written. A host path does not depend on the directory.
struct FoundNames {
  std::mutex mutex;
  std::unordered_map<std::string, std::string> paths;
};
constexpr std::size_t kMostNames = 4096;  // a site has a few hundred; past this, start again

FoundNames& foundNames() {
  static FoundNames names;
  return names;
}

// Empty when the current directory cannot be told (then nothing is kept).
std::string keyOf(std::string_view dosName) {
  if (!dosName.empty() && dosName.front() == '/')
    return std::string(1, '\0') + std::string(dosName);
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
  std::string key(cwd);
  key += '\0';
  key += dosName;
  return key;
}

std::optional<std::string> knownPath(const std::string& key) {
  if (key.empty()) return std::nullopt;
  FoundNames& names = foundNames();
  std::lock_guard<std::mutex> lock(names.mutex);
  auto it = names.paths.find(key);
  if (it == names.paths.end()) return std::nullopt;
  return it->second;
}

void keepPath(const std::string& key, const std::string& path) {
  if (key.empty()) return;
  FoundNames& names = foundNames();
  std::lock_guard<std::mutex> lock(names.mutex);
  if (names.paths.size() >= kMostNames) names.paths.clear();
  names.paths[key] = path;
}

void forgetPath(const std::string& key) {
  FoundNames& names = foundNames();
  std::lock_guard<std::mutex> lock(names.mutex);
  names.paths.erase(key);
}

// The name looked up on the disk, part by part; `allFound` tells whether every part exists.
std::string resolveOnDisk(std::string_view dosName, bool& allFound) {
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
  allFound = !missing;
  return base.empty() ? std::string(".") : base;
}

// Looked up on the disk; kept when it was all there.
std::string resolveAndKeep(std::string_view dosName, const std::string& key) {
  bool found = false;
  std::string path = resolveOnDisk(dosName, found);
  if (found) keepPath(key, path);
  return path;
}

int openPath(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = sys::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::string resolveDosPath(std::string_view dosName) {
  const std::string key = keyOf(dosName);
  if (std::optional<std::string> known = knownPath(key)) {
    struct stat st {};
    if (sys::stat(known->c_str(), &st) == 0) return *known;
    forgetPath(key);  // renamed, removed or made anew in another spelling since
  }
  return resolveAndKeep(dosName, key);
}

int openDosName(std::string_view dosName, std::string& hostPath,
                const std::function<int(const std::string&, bool)>& open) {
  const std::string key = keyOf(dosName);
  if (std::optional<std::string> known = knownPath(key)) {
    hostPath = *known;
    const int fd = open(hostPath, true);
    if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
    forgetPath(key);  // renamed, removed or made anew in another spelling since
  }
  hostPath = resolveAndKeep(dosName, key);
  const int fd = open(hostPath, false);
  const int err = errno;
  if (fd >= 0) keepPath(key, hostPath);  // also a file this open created
  errno = err;
  return fd;
}

int openDosPath(std::string_view dosName, int flags, mode_t mode, std::string& hostPath) {
  const std::string key = keyOf(dosName);
  // An exclusive create asks the disk afresh.
  if ((flags & O_EXCL) != 0) forgetPath(key);
  return openDosName(dosName, hostPath, [&](const std::string& path, bool foundBefore) {
    // A name found before is not created under its old spelling: a file made anew in another
    // spelling meanwhile is found first.
    return openPath(path, foundBefore ? flags & ~O_CREAT : flags, mode);
  });
}

std::string dosNameKey(std::string_view dosName) { return keyOf(dosName); }

}  // namespace box
