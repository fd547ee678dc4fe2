// The files a program keeps open between its uses of them (file.h, "Files kept open").
//
// Each kept open belongs to a folder. The folder is held by an O_PATH descriptor, and what the
// file server said of it (its times, size and links) when it was last asked is its stamp: a
// folder whose stamp changed had an entry made, removed, renamed or replaced, and every open
// kept in it may now stand for a name that finds another file, so they are let go. A file
// server that keeps times in whole seconds cannot tell two changes within one second apart:
// a folder stamped so is asked about again until its change lies two seconds back.
#include "platform/keptfiles.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "platform/dosname.h"
#include "platform/syscalls.h"

namespace box {
namespace {

struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  nlink_t links = 0;
  timespec mtime{};
  timespec ctime{};

  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && links == o.links &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

Stamp stampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_nlink, st.st_mtim, st.st_ctim};
}

// Times in whole seconds that lie less than two seconds back: another change may still come
// within the same second and leave the same stamp.
bool unsettled(const Stamp& s) {
  if (s.mtime.tv_nsec != 0 || s.ctime.tv_nsec != 0) return false;
  const std::time_t now = std::time(nullptr);
  return now - s.mtime.tv_sec < 2 || now - s.ctime.tv_sec < 2;
}

struct KeptFolder {
  std::string key;  // the folder's path, from the program's folder
  int fd = -1;      // O_PATH
  Stamp stamp;
  bool unsettled = false;
};

std::string folderOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string currentFolder() {
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

// So many kept opens and no more: a site has a few dozen files a terminal uses.
constexpr std::size_t kMostKept = 128;

}  // namespace

struct KeptEntry {
  std::string key;
  std::string hostPath;
  KeptFolder* folder = nullptr;
  int fd = -1;
  bool writable = false;
  OpenMode mode = OpenMode::Input;
  bool inUse = false;
  bool gone = false;          // closed when its use ends
  bool checksItself = false;  // its folder is not asked about for it
  // The whole file as last read (readWholeKept), what the server said of the file then, and
  // the generation it belongs to.
  bool known = false;
  std::string bytes;
  Stamp stamp;
  std::uint64_t generation = 0;
};

namespace {

struct Kept {
  bool on = false;
  std::string folder;  // the program's folder, where the names kept are found
  std::uint64_t generation = 1;
  std::vector<std::unique_ptr<KeptFolder>> folders;
  std::vector<std::unique_ptr<KeptEntry>> entries;
  std::map<std::string, KeptFolder*, std::less<>> missing;  // key -> its folder
};

// A child forked from a program that keeps files open starts without them: its descriptors
// share their open files, and so their locks, with the parent's.
void forgetInChild();

Kept& kept() {
  static Kept k;
  static const bool registered = ::pthread_atfork(nullptr, nullptr, forgetInChild) == 0;
  (void)registered;
  return k;
}

void forgetInChild() {
  Kept& k = kept();
  for (const auto& e : k.entries)
    if (!e->inUse) ::close(e->fd);
  for (auto& e : k.entries) e->gone = true;
  std::erase_if(k.entries, [](const auto& e) { return !e->inUse; });
  for (const auto& f : k.folders) ::close(f->fd);
  for (auto& e : k.entries) e->folder = nullptr;
  k.folders.clear();
  k.missing.clear();
  k.on = false;
  ++k.generation;
}

void closeFd(int fd) {
  if (fd >= 0) sys::close(fd);
}

// Lets go of every kept open that `picks` names: one not in use is closed now, one in use is
// marked gone and closed when it is given back.
template <class Picks>
void letGoOfEntries(Kept& k, Picks picks) {
  for (auto it = k.entries.begin(); it != k.entries.end();) {
    KeptEntry& e = **it;
    if (!picks(e)) {
      ++it;
    } else if (e.inUse) {
      e.gone = true;
      ++it;
    } else {
      closeFd(e.fd);
      it = k.entries.erase(it);
    }
  }
}

// Lets go of every kept open of `folder` and of what is known missing in it.
void letGoOf(Kept& k, const KeptFolder* folder) {
  letGoOfEntries(k, [folder](const KeptEntry& e) { return e.folder == folder; });
  for (auto& e : k.entries)
    if (e->folder == folder) e->folder = nullptr;  // one still in use outlives its folder
  std::erase_if(k.missing, [folder](const auto& m) { return m.second == folder; });
}

void dropFolder(Kept& k, KeptFolder* folder) {
  letGoOf(k, folder);
  closeFd(folder->fd);
  std::erase_if(k.folders, [folder](const auto& f) { return f.get() == folder; });
}

// The folder of `hostPath`, held and stamped when it is not yet; null when it cannot be.
KeptFolder* folderFor(Kept& k, const std::string& hostPath) {
  const std::string path = folderOf(hostPath);
  const std::string& key = path;
  for (const auto& f : k.folders)
    if (f->key == key) return f.get();
  int fd;
  do {
    fd = sys::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (sys::fstat(fd, &st) != 0) {
    closeFd(fd);
    return nullptr;
  }
  auto folder = std::make_unique<KeptFolder>();
  folder->key = key;
  folder->fd = fd;
  folder->stamp = stampOf(st);
  folder->unsettled = unsettled(folder->stamp);
  k.folders.push_back(std::move(folder));
  return k.folders.back().get();
}

KeptEntry* findFree(Kept& k, const std::string& key) {
  for (const auto& e : k.entries)
    if (!e->inUse && !e->gone && e->key == key) return e.get();
  return nullptr;
}

// Room for one more kept open: the longest unused one goes when there is none.
bool makeRoom(Kept& k) {
  if (k.entries.size() < kMostKept) return true;
  for (auto it = k.entries.begin(); it != k.entries.end(); ++it) {
    if ((*it)->inUse) continue;
    closeFd((*it)->fd);
    k.entries.erase(it);
    return true;
  }
  return false;
}

}  // namespace

// The kept files are of the folder the program kept them in (checkKeptFiles lets them all go
// when it works in another), so a name as written and a mode are key enough. The mode goes
// first, one byte: a data file's key then fits in a short string, which needs no allocation.
std::string KeptAccess::key(std::string_view dosName, OpenMode mode) {
  std::string key(1, static_cast<char>('0' + static_cast<int>(mode)));
  key += dosName;
  return key;
}

bool KeptAccess::take(const std::string& key, File& f, bool& missing) {
  Kept& k = kept();
  missing = false;
  if (!k.on || key.empty()) return false;
  if (KeptEntry* e = findFree(k, key)) {
    e->inUse = true;
    f.fd_ = e->fd;
    f.writable_ = e->writable;
    f.mode_ = e->mode;
    f.hostPath_ = e->hostPath;
    f.kept_ = e;
    // Used last: the first to stay when room is made.
    const auto it = std::find_if(k.entries.begin(), k.entries.end(),
                                 [e](const auto& p) { return p.get() == e; });
    std::rotate(it, it + 1, k.entries.end());
    return true;
  }
  missing = k.missing.find(key) != k.missing.end();
  return false;
}

void KeptAccess::keep(const std::string& key, File& f) {
  Kept& k = kept();
  if (!k.on || key.empty() || f.fd_ < 0) return;
  KeptFolder* folder = folderFor(k, f.hostPath_);
  if (folder == nullptr || !makeRoom(k)) return;
  k.missing.erase(key);
  auto e = std::make_unique<KeptEntry>();
  e->key = key;
  e->hostPath = f.hostPath_;
  e->folder = folder;
  e->fd = f.fd_;
  e->writable = f.writable_;
  e->mode = f.mode_;
  e->inUse = true;
  f.kept_ = e.get();
  k.entries.push_back(std::move(e));
}

void KeptAccess::noteMissing(const std::string& key, const std::string& hostPath) {
  Kept& k = kept();
  if (!k.on || key.empty()) return;
  if (KeptFolder* folder = folderFor(k, hostPath)) k.missing[key] = folder;
}

bool KeptAccess::giveBack(File& f) {
  Kept& k = kept();
  KeptEntry* e = f.kept_;
  f.kept_ = nullptr;
  const auto it =
      std::find_if(k.entries.begin(), k.entries.end(), [e](const auto& p) { return p.get() == e; });
  if (it == k.entries.end()) return false;
  if (f.wrote_) e->known = false;
  if (!k.on || e->gone || f.spoiled_) {
    k.entries.erase(it);  // the caller closes the descriptor
    return false;
  }
  e->inUse = false;
  return true;
}

void KeptAccess::pathGone(const std::string& hostPath) {
  Kept& k = kept();
  letGoOfEntries(k, [&hostPath](const KeptEntry& e) { return e.hostPath == hostPath; });
  k.missing.clear();
}

void KeptAccess::checksItself(File& f) {
  if (f.kept_ != nullptr) f.kept_->checksItself = true;
}

void keepFilesOpen(bool on) {
  closeKeptFiles();
  kept().on = on;
  kept().folder = on ? currentFolder() : std::string();
}

bool keepingFilesOpen() { return kept().on; }

void checkKeptFiles() {
  Kept& k = kept();
  if (!k.on) return;
  // A program that went to work in another folder finds every name afresh there.
  if (const std::string here = currentFolder(); here != k.folder) {
    closeKeptFiles();
    k.folder = here;
    return;
  }
  std::vector<KeptFolder*> folders;
  for (const auto& f : k.folders) folders.push_back(f.get());
  for (KeptFolder* folder : folders) {
    // A folder whose kept files all tell for themselves is not asked about.
    const bool needed =
        std::any_of(k.entries.begin(), k.entries.end(),
                    [folder](const auto& e) { return e->folder == folder && !e->checksItself; }) ||
        std::any_of(k.missing.begin(), k.missing.end(),
                    [folder](const auto& m) { return m.second == folder; });
    if (!needed) continue;
    struct stat st {};
    if (sys::fstat(folder->fd, &st) != 0) {
      dropFolder(k, folder);  // gone, or the share with it
      ++k.generation;
      continue;
    }
    const Stamp now = stampOf(st);
    if (now == folder->stamp && !folder->unsettled) continue;
    letGoOf(k, folder);
    folder->stamp = now;
    folder->unsettled = unsettled(now);
    ++k.generation;
  }
}

void forgetKeptContents() { ++kept().generation; }

void closeKeptFiles() {
  Kept& k = kept();
  while (!k.folders.empty()) dropFolder(k, k.folders.back().get());
  k.missing.clear();
  ++k.generation;
}

std::uint64_t keptContentGeneration() { return kept().generation; }

namespace {

// Reads `f` from its start to its end: a short read from a file is its end.
Result<std::string> readAll(File& f, std::size_t maxBytes) {
  std::string bytes;
  std::string buf(8192, '\0');
  for (std::uint64_t at = 0;;) {
    Result<std::size_t> n = f.readAt(
        at, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buf.data()), buf.size()));
    if (!n) return n.status();
    bytes.append(buf.data(), *n);
    if (bytes.size() > maxBytes) return ErrorCode::RecordOverflow;
    if (*n < buf.size()) return bytes;
    at += *n;
  }
}

}  // namespace

Result<std::string> readWholeKept(std::string_view dosName, std::size_t maxBytes, KeptRead how) {
  Kept& k = kept();
  for (int attempt = 0;; ++attempt) {
    Result<File> f = File::open(dosName, OpenMode::Input);
    if (!f) return f.status();
    KeptEntry* e = KeptAccess::entryOf(*f);
    Stamp now;
    if (e != nullptr && how == KeptRead::Asked) {
      struct stat st {};
      if (sys::fstat(f->fd(), &st) != 0) {
        const int err = errno;
        KeptAccess::spoil(*f, err);
        if (attempt == 0) continue;  // the file handle the server forgot: the name afresh
        return codeFromErrno(err, IoContext::Read);
      }
      now = stampOf(st);
      if (st.st_nlink == 0 && attempt == 0) {
        // Replaced or removed since it was kept: the name is found afresh.
        f->doNotKeep();
        ++k.generation;
        continue;
      }
      if (e->known && !(now == e->stamp)) ++k.generation;
    }
    if (e != nullptr && e->known && e->generation == k.generation) return e->bytes;
    Result<std::string> bytes = readAll(*f, maxBytes);
    if (bytes && e != nullptr) {
      e->known = true;
      e->bytes = *bytes;
      e->stamp = now;
      e->generation = k.generation;
    }
    return bytes;
  }
}

}  // namespace box
