// DOS names resolved once per process: what is asked of the disk the second time, and the
// files that change under a kept name (created, replaced, made anew in another spelling).
#include "platform/dosname.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file.h"
#include "platform/syscalls.h"
#include "site_dir.h"

namespace box {
namespace {

using test::SiteDir;
using KeptName = SiteDir;

// Numbers of disk calls by kind. A FaultInjector with no fault set serves as a plain counter of
// them.
struct Asked {
  long stats, scans, opens;
};

Asked asked(const FaultInjector& count) {
  return {count.calls(Sys::Stat), count.calls(Sys::Opendir), count.calls(Sys::Open)};
}

TEST_F(KeptName, ANameFoundOnceIsCheckedWithOneStatAndNeverScannedAgain) {
  put("data/station1.dat", "");
  struct Case {
    const char* name;
    long firstStats, firstScans;
  };
  // As stored: one stat per part. In another case: the file's part is scanned for.
  const Case cases[] = {{"data\\station1.dat", 2, 0}, {"DATA\\STATION1.DAT", 2, 2}};
  // Names are kept by the spelling asked for: the second case costs two scans although the first
  // has just found the same file.
  for (const Case& c : cases) {
    FaultInjector count;
    EXPECT_EQ(resolveDosPath(c.name), "data/station1.dat") << c.name;
    EXPECT_EQ(count.calls(Sys::Stat), c.firstStats) << c.name;
    EXPECT_EQ(count.calls(Sys::Opendir), c.firstScans) << c.name;
    // Counts the second lookup alone. One stat of the whole kept path then replaces the walk
    // through its parts.
    count.resetCounts();
    EXPECT_EQ(resolveDosPath(c.name), "data/station1.dat") << c.name;
    EXPECT_EQ(count.calls(Sys::Stat), 1) << c.name;
    EXPECT_EQ(count.calls(Sys::Opendir), 0) << c.name;
  }
}

TEST_F(KeptName, AFileCreatedAfterItWasMissingIsFound) {
  // Gives the test a data directory that does not yet hold the wanted file.
  put("data/x", "");
  // The upper-case name is just a proposal for a file to be created. Were it kept as found,
  // New.Dat would be missed below.
  EXPECT_EQ(resolveDosPath("data\\new.dat"), "data/NEW.DAT");
  put("data/New.Dat", "made elsewhere in its own spelling");
  EXPECT_EQ(resolveDosPath("data\\new.dat"), "data/New.Dat");
  std::string path;
  const int fd = openDosPath("data\\NEW.DAT", O_RDONLY, 0, path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(path, "data/New.Dat");
  close(fd);
}

TEST_F(KeptName, AFileMadeAnewInAnotherSpellingIsFoundAgain) {
  // A day close removes the journal pointer; the next day start writes it in upper case.
  put("data/log.dat", "old day");
  // This lookup and the open after it leave data/log.dat as the kept name, which the removal then
  // makes stale.
  EXPECT_EQ(resolveDosPath("data\\LOG.DAT"), "data/log.dat");
  std::string path;
  int fd = openDosPath("data\\LOG.DAT", O_RDWR, 0, path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::filesystem::remove(dir_ / "data" / "log.dat");
  put("data/LOG.DAT", "new day");

  {
    FaultInjector count;
    // The stale name has to be tried without creating it, despite O_CREAT. Otherwise this open
    // would make an empty log.dat beside the LOG.DAT that holds the new day.
    fd = openDosPath("data\\LOG.DAT", O_RDWR | O_CREAT, 0666, path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(path, "data/LOG.DAT");
    EXPECT_EQ(count.calls(Sys::Open), 2) << "the kept name, then the one found afresh";
    close(fd);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "log.dat")) << "no twin was created";
  EXPECT_EQ(resolveDosPath("data\\LOG.DAT"), "data/LOG.DAT");
}

TEST_F(KeptName, AKeptNameOpensWithoutAStatAndAReplacedFileStaysFound) {
  put("data/SEAT3.DAT", "old");
  std::string path;
  int fd = openDosPath("data\\seat3.dat", O_RDWR, 0, path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The name on disk stays the same while the file behind it changes, so what is kept must be the
  // name and not the file.
  ASSERT_TRUE(replaceFile("data\\seat3.dat", "new"));
  {
    FaultInjector count;
    fd = openDosPath("data\\seat3.dat", O_RDWR, 0, path);
    ASSERT_GE(fd, 0);
    const Asked a = asked(count);
    // The open itself shows whether the kept name still exists, so a stat before it would be
    // wasted.
    EXPECT_EQ(a.opens, 1);
    EXPECT_EQ(a.stats, 0);
    EXPECT_EQ(a.scans, 0);
  }
  // One byte more than is read, so the zero left at the end terminates the string.
  char buf[4] = {};
  EXPECT_EQ(pread(fd, buf, 3, 0), 3);
  EXPECT_STREQ(buf, "new");
  close(fd);

  // A file created by the open is kept too.
  fd = openDosPath("data\\ticknum.dat", O_RDWR | O_CREAT, 0666, path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(path, "data/TICKNUM.DAT");
  FaultInjector count;
  EXPECT_EQ(resolveDosPath("data\\ticknum.dat"), "data/TICKNUM.DAT");
  EXPECT_EQ(count.calls(Sys::Opendir), 0);
}

// The same relative name means another file after a change of directory. If names were kept
// without regard to the directory, the lookup in b would answer with a's data/seat1.dat, which
// does not exist there.
TEST_F(KeptName, AnotherDirectoryResolvesItsOwnNames) {
  put("a/data/seat1.dat", "");
  put("b/data/SEAT1.DAT", "");
  std::filesystem::current_path(dir_ / "a");
  EXPECT_EQ(resolveDosPath("data\\SEAT1.DAT"), "data/seat1.dat");
  std::filesystem::current_path(dir_ / "b");
  EXPECT_EQ(resolveDosPath("data\\SEAT1.DAT"), "data/SEAT1.DAT");
  std::string path;
  const int fd = openDosPath("data\\SEAT1.DAT", O_RDONLY, 0, path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(path, "data/SEAT1.DAT");
  close(fd);
  std::filesystem::current_path(dir_);
}

}  // namespace
}  // namespace box
