/*
 * Mounts a size-limited tmpfs in a mount namespace private to the test process, then lets a test
 * use up its room and hand some of it back. Each failing step of the constructor leaves its text
 * in refusal_, and mounted() takes an empty refusal_ for success. Filling and freeing both work by
 * the length of one file under the mount point.
 */
#include "support/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace box::test {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPage = 4096;

// Reads errno, so it has to run right after the call that failed.
std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The test process's own mount namespace, made once. Empty, or why not.
const std::string& privateMounts() {
  // A static local runs the lambda once: later disks share the namespace, or get the first
  // failure's text again.
  static const std::string why = []() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0) return failed("no mount namespace of its own");
    // A namespace made from one with shared mounts shares their events: nothing mounted here
    // may reach the machine's own.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return failed("the mounts cannot be made private");
    return {};
  }();
  return why;
}

}  // namespace

SmallDisk::SmallDisk(fs::path at, std::size_t bytes) {
  if (at.empty()) {
    char tmpl[] = "/tmp/box-smalldisk-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
      refusal_ = failed("no folder for the small disk");
      return;
    }
    at = tmpl;
    madeFolder_ = true;
  }
  root_ = at;
  filler_ = root_ / kFillerName;
  refusal_ = privateMounts();
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (refusal_.empty() && ::mount("tmpfs", root_.c_str(), "tmpfs", 0, options.c_str()) != 0)
    refusal_ = failed("the small tmpfs cannot be mounted");
  if (refusal_.empty()) return;
  refusal_ = "no small disk for the full-disk test (" + refusal_ +
             "); run the tests as root to include it";
  std::error_code ec;
  if (madeFolder_) fs::remove(root_, ec);
}

SmallDisk::~SmallDisk() {
  // The unmount goes first, since a mount point cannot be removed. MNT_DETACH takes it out of the
  // tree even while files on it are open.
  if (mounted()) ::umount2(root_.c_str(), MNT_DETACH);
  std::error_code ec;
  if (madeFolder_) fs::remove(root_, ec);
}

void SmallDisk::fill() {
  const int fd = ::open(filler_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const char page[kPage] = {};
  // Whole pages first, then single bytes, until a write fails.
  while (::write(fd, page, sizeof page) == static_cast<ssize_t>(sizeof page)) {
  }
  while (::write(fd, page, 1) == 1) {
  }
  ::close(fd);
}

void SmallDisk::free(std::size_t bytes) {
  std::error_code ec;
  if (bytes == 0) {
    fs::remove(filler_, ec);
    return;
  }
  const std::uintmax_t size = fs::file_size(filler_, ec);
  if (ec) return;
  // Rounded up to whole pages: 1 gives back 4096, 8193 gives 12288. A filler no longer than that
  // is cut to length 0.
  const std::uintmax_t back = (bytes + kPage - 1) / kPage * kPage;
  fs::resize_file(filler_, size > back ? size - back : 0, ec);
}

}  // namespace box::test
