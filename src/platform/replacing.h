// A file replaced whole by one written in pieces: the streaming form of replaceFile, for
// output too large to hold (a period's spreadsheet file, written a date at a time).
//
// The pieces go to a temporary file beside the target, hidden from a directory listing; only
// when the last of them is on the disk does that file take the target's name, in one rename.
// Until then, and after any failure, the target is exactly as it was and the temporary file
// is gone: a reader meets the old file or the whole new one, never part of either.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/file.h"

namespace box {

class FileReplacement {
 public:
  FileReplacement() = default;
  // A replacement neither committed nor abandoned is abandoned.
  ~FileReplacement();
  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&& other) noexcept;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Starts replacing the file at `hostPath`, a path of this machine as the operator typed
  // it (not a DOS name: its spelling is kept). A target this station may not write, or a link
  // out of the site, is refused (77) like a write to it, before anything is made; the new
  // file gets the old one's group and mode, or a new file's rights on the site.
  static Result<FileReplacement> begin(std::string_view hostPath, Sharing sharing = Sharing::Site);

  // Appends to the temporary file. After a failure later writes do nothing and finish()
  // gives the first failure.
  Status write(std::string_view bytes);
  // Everything written is on the disk; the target is not replaced yet. On a failure the
  // temporary file is removed.
  Status finish();
  // finish(), then the temporary file takes the target's name (an existing target keeps its
  // permissions). On a failure the target stays as it was.
  Status commit();
  // Removes the temporary file; the target stays as it was.
  void abandon();

  bool active() const { return !temp_.empty(); }
  const std::string& target() const { return target_; }

 private:
  void closeAndRemove();

  int fd_ = -1;
  std::uint64_t written_ = 0;
  std::string target_;
  std::string temp_;
  Status first_;
  bool finished_ = false;
};

}  // namespace box
