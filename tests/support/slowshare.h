// A share that makes every request a round trip: a FUSE file system (the `slowshare` program,
// tests/support/slowshare/) that passes through to a directory, waits a set delay before it
// answers each request and counts the requests by kind. The kernel's caches are off (direct
// I/O, entry and attribute timeouts 0), so every call a program makes on a file of the share
// reaches it, as on a network share without client caching. Byte-range locks go through to
// the underlying file as open-file-description locks, one underlying descriptor per open, so
// locks exclude between processes on the share, and between the share and the directory
// itself (a DOS station's stand-in locking the underlying file).
//
//   SlowShare share(BOX_BIN_DIR "/slowshare", backing, std::chrono::milliseconds(2));
//   if (!share.mounted()) GTEST_SKIP() << share.whyNot();
//   const RequestCounts before = share.counts();
//   ... run programs with their files under share.mountPoint() ...
//   const RequestCounts used = share.counts() - before;   // used.total(), used.byKind()
//
// The share is mounted in a private mount namespace that the calling process enters (and
// never leaves): the machine's mounts stay as they were, and the programs this process starts
// afterwards see the share. Where a mount namespace or /dev/fuse is not allowed, mounted() is
// false and whyNot() says why.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace box::test {

// The kinds of requests the share answers, one counter each.
enum class Req : int {
  Lookup,
  Getattr,
  Setattr,
  Open,
  Create,
  Read,
  Write,
  Flush,
  Release,
  Fsync,
  Getlk,
  Setlk,   // lock or unlock that must not wait
  Setlkw,  // lock that waits
  Opendir,
  Readdir,
  Releasedir,
  Unlink,
  Rename,
  Mkdir,
  Rmdir,
  Mknod,
  Symlink,
  Readlink,
  Link,
  Statfs,
  Forget,  // the kernel dropping an inode: a message without an answer, not a round trip
  Count_
};
inline constexpr std::size_t kReqKinds = static_cast<std::size_t>(Req::Count_);

inline constexpr std::array<std::string_view, kReqKinds> kReqNames = {
    "lookup",  "getattr",    "setattr", "open",   "create", "read",   "write",
    "flush",   "release",    "fsync",   "getlk",  "setlk",  "setlkw", "opendir",
    "readdir", "releasedir", "unlink",  "rename", "mkdir",  "rmdir",  "mknod",
    "symlink", "readlink",   "link",    "statfs", "forget"};

// The file both sides map: the share writes the counts, tests and benchmarks read them and
// set the delay, without a request of their own.
struct ShareBoard {
  static constexpr std::uint64_t kMagic = 0x65726168'53776f6cULL;
  std::uint64_t magic;
  std::atomic<std::uint64_t> delayUs;
  std::atomic<std::uint64_t> count[kReqKinds];
  // 1: writes are held by the server until a flush of their file (fsync) puts them on its
  // disk, as a file server's cache holds them; a power cut loses those not flushed yet.
  std::atomic<std::uint64_t> holdWrites;
  std::atomic<std::uint64_t> cutsAsked;  // power cuts asked for
  std::atomic<std::uint64_t> cutsDone;   // and made, at the next request after each ask
  std::atomic<std::uint64_t> cutSeed;    // which held writes a cut lets reach the disk
  // Requests in their delay now, and the most there were at once: a program that sends
  // requests side by side shows more than one.
  std::atomic<std::uint64_t> waiting;
  std::atomic<std::uint64_t> mostWaiting;
};

// Requests counted by kind.
struct RequestCounts {
  std::array<std::uint64_t, kReqKinds> n{};

  std::uint64_t operator[](Req r) const { return n[static_cast<std::size_t>(r)]; }
  // Every request that waits for an answer (all but forget).
  std::uint64_t total() const;
  // "lookup 12, getattr 3, ..." for the kinds that occurred, in the order above.
  std::string byKind() const;
  RequestCounts operator-(const RequestCounts& earlier) const;
  RequestCounts& operator+=(const RequestCounts& other);
};

class SlowShare {
 public:
  // Mounts `backing` at a new directory under /tmp through the program `daemon`.
  SlowShare(const std::string& daemon, const std::filesystem::path& backing,
            std::chrono::microseconds delay = std::chrono::microseconds(0));
  ~SlowShare();  // unmounts; every program using the share should have ended
  SlowShare(const SlowShare&) = delete;
  SlowShare& operator=(const SlowShare&) = delete;

  bool mounted() const { return board_ != nullptr; }
  const std::string& whyNot() const { return whyNot_; }
  const std::filesystem::path& mountPoint() const { return mountPoint_; }
  const std::filesystem::path& backing() const { return backing_; }
  pid_t pid() const { return pid_; }

  void setDelay(std::chrono::microseconds delay);
  // From now on the server holds every write until its file is flushed (holdWrites).
  void holdWrites();
  // The server loses power: of the writes it holds, each reaches its disk or is lost, as
  // `seed` chooses; those after a lost one to the same bytes may still land. Returns once
  // done (false when the share did not answer). Open files and their locks are not touched:
  // the programs using the share should have ended.
  bool losePower(std::uint64_t seed);
  RequestCounts counts() const;
  // The most requests that waited out their delay at the same time since the last reset (only
  // requests with a delay are seen).
  std::uint64_t mostAtOnce() const;
  void resetMostAtOnce();
  // Waits until no request has come for `quietMs`, up to `timeoutMs`; whether it got quiet.
  bool waitQuiet(int quietMs, int timeoutMs) const;

 private:
  std::filesystem::path backing_;
  std::filesystem::path mountPoint_;
  std::filesystem::path boardFile_;
  ShareBoard* board_ = nullptr;
  pid_t pid_ = -1;
  std::string whyNot_;
};

// Enters a private mount namespace for this process, once; empty when done, else why not.
std::string enterPrivateMounts();

}  // namespace box::test
