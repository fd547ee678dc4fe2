// A small disk for the full-disk tests: a tmpfs of a few pages, mounted in a mount namespace of
// the test process's own, so that the machine's mounts never change (the mount is gone with
// the process, whatever happens to the test). Needs the right to make a mount namespace (root,
// or CAP_SYS_ADMIN); without it the test says why and is skipped.
//
//   test::SmallDisk disk(dir_ / "data");        // the site's data folder on the small disk
//   if (!disk.mounted()) GTEST_SKIP() << disk.refusal();
//   disk.fill();                                // every free byte taken
//   disk.free(8192);                            // two pages given back
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace box::test {

class SmallDisk {
 public:
  // Mounts a tmpfs of `bytes` at `at`, an existing folder (its files are hidden while it
  // is mounted), or at a new folder under /tmp when `at` is empty.
  explicit SmallDisk(std::filesystem::path at = {}, std::size_t bytes = 64 * 1024);
  // Unmounts, and removes the folder it made.
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return refusal_.empty(); }
  // Why the disk could not be mounted; empty when it was.
  const std::string& refusal() const { return refusal_; }
  const std::filesystem::path& root() const { return root_; }

  // The file that takes the room, in the disk's top folder.
  static constexpr const char* kFillerName = ".small-disk-filler";
  // Takes every free byte with the filler file.
  void fill();
  // Gives `bytes` of the taken room back (whole pages), or all of it with none.
  void free(std::size_t bytes = 0);

 private:
  std::filesystem::path root_;
  std::filesystem::path filler_;
  bool madeFolder_ = false;
  std::string refusal_;
};

}  // namespace box::test
