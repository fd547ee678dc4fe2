// Replacing a file whole: the new bytes under the old name, or the old file untouched.
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "platform/file.h"
#include "platform/syscalls.h"
#include "site_dir.h"

namespace box {
namespace {

using test::SiteDir;

class ReplaceFile : public SiteDir {
 protected:
  // Every name in data/, so a test sees a leftover temporary file or a second spelling.
  std::set<std::string> names() const {
    // A set compares equal whatever order the directory gives its entries in.
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "data"))
      out.insert(e.path().filename().string());
    return out;
  }
};

TEST_F(ReplaceFile, PutsTheNewBytesUnderTheSpellingOnDisk) {
  put("data/times4.dat", "old\r\n");
  ASSERT_TRUE(replaceFile("data\\TIMES4.DAT", "\"7:05\",120\r\n"));
  EXPECT_EQ(get("data/times4.dat"), "\"7:05\",120\r\n");
  // One name left means that the upper-case request was matched to the lower-case file: no
  // TIMES4.DAT beside it, and no temporary file.
  EXPECT_EQ(names(), std::set<std::string>{"times4.dat"});
}

TEST_F(ReplaceFile, NamesANewFileInUpperCase) {
  put("data/keep.txt", "");
  ASSERT_TRUE(replaceFile("data\\desc_4.txt", "A story\r\n"));
  EXPECT_EQ(get("data/DESC_4.TXT"), "A story\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"DESC_4.TXT", "keep.txt"}));
}

TEST_F(ReplaceFile, AnEmptyFileIsAFile) {
  put("data/LOCKOUT.DAT", "\"Y\"\r\n");
  // Empty content must truncate the file, not delete it, so existence is checked apart from the
  // bytes.
  ASSERT_TRUE(replaceFile("data\\LOCKOUT.DAT", ""));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "data/LOCKOUT.DAT"));
  EXPECT_EQ(get("data/LOCKOUT.DAT"), "");
}

TEST_F(ReplaceFile, KeepsThePermissionsOfTheOldFile) {
  put("data/RATINGS.DAT", "x");
  // 0640 is neither the usual 0644 nor a private 0600, so finding it afterwards shows that it was
  // carried over from the old file.
  std::filesystem::permissions(dir_ / "data/RATINGS.DAT", std::filesystem::perms(0640));
  ASSERT_TRUE(replaceFile("data\\RATINGS.DAT", "y"));
  EXPECT_EQ(std::filesystem::status(dir_ / "data/RATINGS.DAT").permissions(),
            std::filesystem::perms(0640));
}

TEST_F(ReplaceFile, AFailureLeavesTheOldFileAndNoTemporaryOne) {
  struct Case {
    Sys call;
    int err;
    ErrorCode code;
  };
  // The rows follow a replace through its stages: access check, open, write, flush, rename. The
  // code depends on the errno as well as the call: a rename failing with EACCES gives
  // AccessDenied, but with EBUSY it gives PermissionDenied.
  for (const Case& c : {Case{Sys::Access, EACCES, ErrorCode::AccessDenied},
                        Case{Sys::Access, EROFS, ErrorCode::AccessDenied},
                        Case{Sys::Open, EACCES, ErrorCode::AccessDenied},
                        Case{Sys::Pwrite, ENOSPC, ErrorCode::DiskFull},
                        Case{Sys::Pwrite, EDQUOT, ErrorCode::DiskFull},
                        Case{Sys::Fdatasync, EIO, ErrorCode::DeviceIo},
                        Case{Sys::Rename, EACCES, ErrorCode::AccessDenied},
                        Case{Sys::Rename, EBUSY, ErrorCode::PermissionDenied}}) {
    put("data/FEATURE1.FLM", "\"STAR WAGON\",\"\",\"PG\"\r\n");
    Status st;
    {
      // The injector lives in this inner block so that it is gone before get and names() look at
      // the directory with real calls.
      FaultInjector inject;
      inject.failOnce(c.call, 1, c.err);
      st = replaceFile("data\\FEATURE1.FLM", "\"NIGHT TRAIN\",\"\",\"R\"\r\n");
    }
    EXPECT_EQ(st, c.code) << static_cast<int>(c.call) << " errno " << c.err;
    EXPECT_EQ(get("data/FEATURE1.FLM"), "\"STAR WAGON\",\"\",\"PG\"\r\n") << c.err;
    EXPECT_EQ(names(), std::set<std::string>{"FEATURE1.FLM"}) << c.err;
  }
}

TEST_F(ReplaceFile, AMissingFolderIsNotFound) {
  EXPECT_FALSE(replaceFile("nodir\\TIMES1.DAT", "x"));
  // The failed call must not have made the folder on its way.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nodir"));
}

}  // namespace
}  // namespace box
